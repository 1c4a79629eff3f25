// acquisition_run.h - one run of frames from a channel, as `grab` and `stream` make it: the
// channel's setup, settings of the user's, the start, the images as they come with a live
// status, Ctrl-C, the stop, the release, and the summary.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/zikhost/acquisition/acquisition.h"
#include "tools/zikhost/acquisition/acquisition_options.h"
#include "tools/zikhost/host/host_session.h"

namespace zikhost {

// What a command does with each image (`number` counts from 1); an exception ends the run.
using ImageSink = std::function<void(const HostFrame& frame, int64_t number)>;

struct RunHooks {
    ImageSink onImage;
    std::function<std::string()> summaryNote;  // appended to the summary's first line
    std::function<void()> afterSummary;        // further lines of the command's own
    // Called once the channel is set up, the settings written and the acquisition started.
    std::function<void()> onStarted;
    // Asked before each image and while one is awaited: while it answers true the acquisition is
    // stopped, the channel kept, and started again once it answers false (the live view's stop
    // and start).
    std::function<bool()> holdAsked;
    // Called once a held acquisition's stop returned (false) and once it runs again (true);
    // `failure` is the stop's or start's error when it failed (the run ends with it).
    std::function<void(bool running, const std::string& failure)> onRunning;
    // An image that does not come within the timeout is noted, and the run waits on (the live
    // view: its page says so); else the run ends with an AdapterFailure.
    bool waitThroughTimeouts = false;
    // Called once the acquisition is stopped, before the channel is released.
    std::function<void()> beforeRelease;
};

// Runs the acquisition to its end: the exit code 0, or 130 after Ctrl-C; AdapterFailure (after
// the summary) when an image did not come in time.
int RunAcquisition(HostSession& session, const AcquisitionOptions& options, const RunHooks& hooks);

}  // namespace zikhost
