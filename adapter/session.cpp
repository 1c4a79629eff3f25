// session.cpp - one start's bindings and camera table, and their place in the frame exchange.
#include "adapter/session.h"

namespace adapter {

AdapterSession::AdapterSession(const std::filesystem::path& sdkHome, FrameExchange& frames,
                               std::chrono::milliseconds (*lockWait)())
    : transform_(sdkHome), sdk_(sdkHome), frames_(frames), lockWait_(lockWait) {}

AdapterSession::~AdapterSession() { (void)Withdraw(lockWait_()); }

void AdapterSession::InstallChannels() {
    frames_.Install(table_.entries.get(), table_.count, sdk_);
    installed_ = true;
}

bool AdapterSession::Withdraw(std::chrono::milliseconds wait) {
    if (installed_ && !frames_.Uninstall(sdk_, wait)) return false;
    installed_ = false;
    return true;
}

}  // namespace adapter
