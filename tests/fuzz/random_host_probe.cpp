// random_host_probe.cpp - the simulator's capture state and listing, resolved from its control list.
#include "tests/fuzz/random_host_probe.h"

namespace randomhost {

// Asks the simulator for a camera's capture state, frame counters and listed ID through its
// control functions, and tests Loaded() before each call, so an incomplete library gives false or
// an empty string.
SimProbe::SimProbe(const std::string& libraryPath) : library_(libraryPath, true) {}

bool SimProbe::CaptureState(const std::string& cameraId, KvxSimCaptureState& state) const {
    return Loaded() && controls_.KvxSim_ReadCaptureState(cameraId.c_str(), &state) == 0;
}

bool SimProbe::Counters(const std::string& cameraId, KvxSimFrameCounters& counters) const {
    return Loaded() && controls_.KvxSim_ReadFrameCounters(cameraId.c_str(), &counters) == 0;
}

std::string SimProbe::ListedCamera(int32_t index) const {
    char id[256] = {};
    // A library not loaded and an index the control refuses look alike here: both give an empty
    // string.
    if (!Loaded() || controls_.KvxSim_ListedCameraId(index, id, sizeof id) != 0) return std::string();
    return id;
}

}  // namespace randomhost
