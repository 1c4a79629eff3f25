// acquisition_run.h - one run of frames from a channel, as `grab` and `stream` make it: the
// channel's setup, settings of the user's, the start, the images as they come with a live
// status, Ctrl-C, the stop, the release, and the summary.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/zikhost/acquisition.h"
#include "tools/zikhost/host_session.h"

namespace zikhost {

struct Roi {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The trigger modes, as SetupCommonParams takes them.
enum class GrabMode { kManual, kFreeRun, kHardwareAuto, kHardwareSemiAuto };
const char* ModeName(GrabMode mode);
bool IsHardware(GrabMode mode);

struct AcquisitionOptions {
    int32_t channel = 0;
    int32_t count = 0;   // frames; 0: no limit
    double seconds = 0;  // 0: no limit
    GrabMode mode = GrabMode::kFreeRun;
    double exposure = -1.0;  // seconds; negative: the channel's own
    bool fullFrame = true;   // false: `roi`
    Roi roi;
    bool risingEdge = true;
    double timeout = 5.0;               // seconds, for each image
    std::vector<std::string> settings;  // NAME=VALUE, written after the setup, before the start
};

// What a command does with each image (`number` counts from 1); an exception ends the run.
using ImageSink = std::function<void(const HostFrame& frame, int64_t number)>;

struct RunHooks {
    ImageSink onImage;
    std::function<std::string()> summaryNote;  // appended to the summary's first line
    std::function<void()> afterSummary;        // further lines of the command's own
    // Called once the channel is set up, the settings written and the acquisition started.
    std::function<void()> onStarted;
    // Asked before each image: while it answers true the acquisition is stopped, the channel
    // kept, and started again once it answers false (the live view's stop and start).
    std::function<bool()> holdAsked;
    // Called once the acquisition is stopped, before the channel is released.
    std::function<void()> beforeRelease;
};

// Runs the acquisition to its end: the exit code 0, or 130 after Ctrl-C; AdapterFailure (after
// the summary) when an image did not come in time.
int RunAcquisition(HostSession& session, const AcquisitionOptions& options, const RunHooks& hooks);

}  // namespace zikhost
