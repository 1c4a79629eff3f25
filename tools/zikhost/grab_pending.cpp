// grab_pending.cpp - "zikhost grab" in a tree that does not have the host's setup and image
// records yet (they come with the frame path); the build picks grab_command.cpp once they are there.
#include "tools/zikhost/commands.h"
#include "tools/zikhost/run_failure.h"

namespace zikhost {

int Grab(HostSession& session, const GrabOptions& options) {
    session.Use(options.channel);
    throw AdapterFailure("grab is not available in this build: the adapter's frame path is not there yet");
}

}  // namespace zikhost
