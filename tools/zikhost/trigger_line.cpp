// trigger_line.cpp - firing the simulated trigger line.
#include "tools/zikhost/trigger_line.h"

#include <cstring>
#include <filesystem>

namespace zikhost {

namespace {

template <typename Function>
Function Resolve(platform::ModuleHandle module, const char* name) {
    // Copying the bytes avoids a cast from an object pointer to a function pointer, which C++
    // supports only conditionally; a null address stays a null function.
    Function function = nullptr;
    void* address = platform::FindSymbol(module, name);
    std::memcpy(&function, &address, sizeof address);
    return function;
}

}  // namespace

TriggerLine::TriggerLine(const std::string& sdkHome) {
    const std::string path = (std::filesystem::path(sdkHome) / "bin" / platform::kSdkLibraryFile).string();
    // The adapter has loaded this library already: this load shares its instance.
    module_ = platform::LoadLibraryPlain(path.c_str());
    // The function pointers stay null then, and Simulated() answers false.
    if (!module_) return;
    listedId_ = Resolve<KvxSim_ListedCameraId_t>(module_, "KvxSim_ListedCameraId");
    fire_ = Resolve<KvxSim_FireLineEdge_t>(module_, "KvxSim_FireLineEdge");
}

TriggerLine::~TriggerLine() {
    // Gives back only the load made in the constructor.
    if (module_) platform::FreeLibraryModule(module_);
}

int32_t TriggerLine::Fire(int32_t cameraIndex, const std::string& line, bool rising) const {
    char cameraId[256] = {};
    // The simulator fires by camera id, so the index is translated first; -1 means no simulator or
    // no id for that index.
    if (!Simulated() || listedId_(cameraIndex, cameraId, sizeof cameraId) != 0) return -1;
    return fire_(cameraId, line.c_str(), rising ? 1 : 0);
}

}  // namespace zikhost
