// random_host_probe.h - what the random host reads of the simulator past the adapter: where a
// camera's frame records are, its frame counters, and which camera a channel index lists.
#pragma once

#include <cstdint>
#include <string>

#include "sim/sim_control_library.h"

namespace randomhost {

class SimProbe {
public:
    explicit SimProbe(const std::string& libraryPath);
    SimProbe(const SimProbe&) = delete;
    SimProbe& operator=(const SimProbe&) = delete;

    bool Loaded() const { return library_.Complete(); }
    bool CaptureState(const std::string& cameraId, KvxSimCaptureState& state) const;
    bool Counters(const std::string& cameraId, KvxSimFrameCounters& counters) const;
    // The ID of the camera the SDK lists at `index` now; empty when there is none.
    std::string ListedCamera(int32_t index) const;

private:
    SimControlLibrary library_;
    const KvxSimControls& controls_ = library_.Controls();
};

}  // namespace randomhost
