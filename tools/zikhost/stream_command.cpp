// stream_command.cpp - "zikhost stream": frames acquired and dropped, for the rates alone.
#include "tools/zikhost/commands.h"

namespace zikhost {

int Stream(HostSession& session, const AcquisitionOptions& options) {
    RunHooks hooks;
    hooks.onImage = [](const HostFrame&, int64_t) {};
    return RunAcquisition(session, options, hooks);
}

}  // namespace zikhost
