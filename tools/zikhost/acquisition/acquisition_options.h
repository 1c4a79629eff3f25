// acquisition_options.h - what a run of frames is asked to be: the channel, the trigger mode, the
// exposure, the region, the limits and the settings. A header of its own, so that what checks
// the options (the trigger support, the commands) needs nothing of the run itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace zikhost
