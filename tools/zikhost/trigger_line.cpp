// trigger_line.cpp - finding the simulator's trigger control.
#include "tools/zikhost/trigger_line.h"

#include <cstring>
#include <filesystem>

namespace zikhost {

TriggerLine::TriggerLine(const std::string& sdkHome) {
    const std::string path = (std::filesystem::path(sdkHome) / "bin" / platform::kSdkLibraryFile).string();
    // The adapter has loaded this library already: this load shares its instance.
    module_ = platform::LoadLibraryPlain(path.c_str());
    if (!module_) return;
    void* address = platform::FindSymbol(module_, "KvxSim_FireTriggerLine");
    std::memcpy(&fire_, &address, sizeof address);
}

TriggerLine::~TriggerLine() {
    if (module_) platform::FreeLibraryModule(module_);
}

bool TriggerLine::Fire(int32_t cameraIndex, bool rising) const {
    return fire_ && fire_(cameraIndex, rising ? 1 : 0) == 0;
}

}  // namespace zikhost
