// random_host_probe.cpp - the simulator's capture state and listing, resolved from its control list.
#include "tests/fuzz/random_host_probe.h"

namespace randomhost {

// Loads the simulator library and resolves its control functions once, on construction. Each query
// checks loaded_ first, so a library that did not load or resolve yields false or an empty ID,
// never a call through an unresolved control.
SimProbe::SimProbe(const std::string& libraryPath) : module_(platform::LoadLibraryPlain(libraryPath.c_str())) {
    if (module_)
        loaded_ = controls_.Resolve([this](const char* name) { return platform::FindSymbol(module_, name); }, true);
}

SimProbe::~SimProbe() {
    if (module_) platform::FreeLibraryModule(module_);
}

// A nonzero code from the control also comes back as false.
bool SimProbe::CaptureState(const std::string& cameraId, KvxSimCaptureState& state) const {
    return loaded_ && controls_.KvxSim_ReadCaptureState(cameraId.c_str(), &state) == 0;
}

bool SimProbe::Counters(const std::string& cameraId, KvxSimFrameCounters& counters) const {
    return loaded_ && controls_.KvxSim_ReadFrameCounters(cameraId.c_str(), &counters) == 0;
}

std::string SimProbe::ListedCamera(int32_t index) const {
    char id[256] = {};
    if (!loaded_ || controls_.KvxSim_ListedCameraId(index, id, sizeof id) != 0) return std::string();
    return id;
}

}  // namespace randomhost
