// trigger_line.h - the edge a hardware trigger mode waits for.
//
// With the simulated SDK zikhost fires the edge itself, through the simulator's control
// functions in the same loaded library the adapter uses; with any other SDK the edge must come
// to the camera's trigger input, and zikhost only waits for the images.
#pragma once

#include <cstdint>
#include <string>

#include "sim/sim_control_library.h"

namespace zikhost {

class TriggerLine {
public:
    // Looks for the simulator's controls in the camera SDK library of `sdkHome`.
    explicit TriggerLine(const std::string& sdkHome);
    TriggerLine(const TriggerLine&) = delete;
    TriggerLine& operator=(const TriggerLine&) = delete;

    bool Simulated() const {
        return library_.Controls().KvxSim_ListedCameraId && library_.Controls().KvxSim_FireLineEdge;
    }
    // Fires one edge on the input `line` of the camera at `cameraIndex` of the listing (the
    // channel index): the number of triggers it fired, -1 when the simulator refused it.
    int32_t Fire(int32_t cameraIndex, const std::string& line, bool rising) const;
    // What the simulated camera at `cameraIndex` did with its frames; false with another SDK.
    bool ReadCounters(int32_t cameraIndex, KvxSimFrameCounters& counters) const;

private:
    // Only the two this host needs are used; another SDK has none of them.
    SimControlLibrary library_;
};

}  // namespace zikhost
