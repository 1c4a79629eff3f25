// session.cpp - one start's bindings and camera table, and their place in the frame exchange.
#include "adapter/session.h"

#include "adapter/adapter_state.h"

namespace adapter {

AdapterSession::AdapterSession(const std::filesystem::path& sdkHome, FrameExchange& frames)
    : transform_(sdkHome), sdk_(sdkHome), frames_(frames) {}

AdapterSession::~AdapterSession() { frames_.Uninstall(sdk_, FrameLockWait()); }

void AdapterSession::InstallChannels() { frames_.Install(table_.entries.get(), table_.count, sdk_); }

}  // namespace adapter
