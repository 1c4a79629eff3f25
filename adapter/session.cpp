// session.cpp - one start's bindings and camera table.
#include "adapter/session.h"

namespace adapter {

AdapterSession::AdapterSession(const std::filesystem::path& sdkHome, FramePath frames)
    : transform_(sdkHome), sdk_(sdkHome), frames_(frames) {}

}  // namespace adapter
