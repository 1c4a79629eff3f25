// trigger_line.cpp - firing the simulated trigger line.
#include "tools/zikhost/acquisition/trigger_line.h"

#include <filesystem>

#include "tools/adapter_loader.h"

namespace zikhost {

TriggerLine::TriggerLine(const std::string& sdkHome) {
    const std::string path = (std::filesystem::path(sdkHome) / "bin" / platform::kSdkLibraryFile).string();
    // The adapter has loaded this library already: this load shares its instance.
    module_ = platform::LoadLibraryPlain(path.c_str());
    if (!module_) return;
    controls_.Resolve([&](const char* name) { return platform::FindSymbol(module_, name); }, true);
}

TriggerLine::~TriggerLine() {
    if (module_) platform::FreeLibraryModule(module_);
}

int32_t TriggerLine::Fire(int32_t cameraIndex, const std::string& line, bool rising) const {
    char cameraId[256] = {};
    if (!Simulated() || controls_.KvxSim_ListedCameraId(cameraIndex, cameraId, sizeof cameraId) != 0) return -1;
    return controls_.KvxSim_FireLineEdge(cameraId, line.c_str(), rising ? 1 : 0);
}

bool TriggerLine::ReadCounters(int32_t cameraIndex, KvxSimFrameCounters& counters) const {
    char cameraId[256] = {};
    if (!controls_.KvxSim_ListedCameraId || !controls_.KvxSim_ReadFrameCounters ||
        controls_.KvxSim_ListedCameraId(cameraIndex, cameraId, sizeof cameraId) != 0)
        return false;
    return controls_.KvxSim_ReadFrameCounters(cameraId, &counters) == 0;
}

}  // namespace zikhost
