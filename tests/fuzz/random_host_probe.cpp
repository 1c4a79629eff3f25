// random_host_probe.cpp - the simulator's capture state and listing, read by name from its module.
#include "tests/fuzz/random_host_probe.h"

#include "tools/adapter_loader.h"

namespace randomhost {

SimProbe::SimProbe(const std::string& libraryPath) : module_(platform::LoadLibraryPlain(libraryPath.c_str())) {
    if (!module_) return;
    captureState_ = ExportedFunction<KvxSim_ReadCaptureState_t>(module_, "KvxSim_ReadCaptureState");
    counters_ = ExportedFunction<KvxSim_ReadFrameCounters_t>(module_, "KvxSim_ReadFrameCounters");
    listed_ = ExportedFunction<KvxSim_ListedCameraId_t>(module_, "KvxSim_ListedCameraId");
}

SimProbe::~SimProbe() {
    if (module_) platform::FreeLibraryModule(module_);
}

bool SimProbe::CaptureState(const std::string& cameraId, KvxSimCaptureState& state) const {
    return captureState_ && captureState_(cameraId.c_str(), &state) == 0;
}

bool SimProbe::Counters(const std::string& cameraId, KvxSimFrameCounters& counters) const {
    return counters_ && counters_(cameraId.c_str(), &counters) == 0;
}

std::string SimProbe::ListedCamera(int32_t index) const {
    char id[256] = {};
    if (!listed_ || listed_(index, id, sizeof id) != 0) return std::string();
    return id;
}

}  // namespace randomhost
