// trigger_line.cpp - firing the simulated trigger line.
#include "tools/zikhost/acquisition/trigger_line.h"

#include <filesystem>

namespace zikhost {

// The adapter has loaded this library already: this load shares its instance.
TriggerLine::TriggerLine(const std::string& sdkHome)
    : library_((std::filesystem::path(sdkHome) / "bin" / platform::kSdkLibraryFile).string(), true) {}

int32_t TriggerLine::Fire(int32_t cameraIndex, const std::string& line, bool rising) const {
    char cameraId[256] = {};
    const KvxSimControls& controls = library_.Controls();
    // Simulated() must come first: with another SDK the control functions are null, and the short
    // circuit keeps them from being called. The listing then turns the index into the camera ID
    // that the firing call takes.
    if (!Simulated() || controls.KvxSim_ListedCameraId(cameraIndex, cameraId, sizeof cameraId) != 0) return -1;
    return controls.KvxSim_FireLineEdge(cameraId, line.c_str(), rising ? 1 : 0);
}

bool TriggerLine::ReadCounters(int32_t cameraIndex, KvxSimFrameCounters& counters) const {
    char cameraId[256] = {};
    const KvxSimControls& controls = library_.Controls();
    // Tests the two functions called here rather than Simulated(), which asks for the edge
    // function instead. On this early return `counters` is left untouched.
    if (!controls.KvxSim_ListedCameraId || !controls.KvxSim_ReadFrameCounters ||
        controls.KvxSim_ListedCameraId(cameraIndex, cameraId, sizeof cameraId) != 0)
        return false;
    return controls.KvxSim_ReadFrameCounters(cameraId, &counters) == 0;
}

}  // namespace zikhost
