// stream_command.cpp - "zikhost stream": frames acquired and dropped, for the rates alone.
#include "tools/zikhost/acquisition/acquisition_run.h"
#include "tools/zikhost/commands/commands.h"

namespace zikhost {

int Stream(HostSession& session, const AcquisitionOptions& options) {
    RunHooks hooks;
    hooks.onImage = [](const HostFrame&, int64_t) {};
    return RunAcquisition(session, options, hooks);
}

}  // namespace zikhost
