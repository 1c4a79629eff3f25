// library_binding.cpp - loading an SDK library, binding its entry points by name, releasing it.
#include "binding/library_binding.h"

#include <cstring>

#include "diag/adapter_log.h"

namespace adapter {

namespace binding {

platform::ModuleHandle LoadApiLibrary(const std::filesystem::path& sdkHome, const char* fileName, LoadCall call) {
    const std::string path = (sdkHome / "bin" / fileName).string();
    return call == LoadCall::FromOwnDir ? platform::LoadLibraryFromOwnDir(path.c_str())
                                        : platform::LoadLibraryPlain(path.c_str());
}

bool AssignProcAddress(platform::ModuleHandle module, const char* label, const EntryPointSlot* slots, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        void* address = platform::FindSymbol(module, slots[i].name);
        if (!address) {
            AdapterLog(__LINE__, "%s: Could not find %s\n", label, slots[i].name);
            return false;
        }
        // Object and function pointers have the same size on every platform we build for.
        std::memcpy(slots[i].pointer, &address, sizeof address);
    }
    return true;
}

}  // namespace binding

LibraryBinding::LibraryBinding(const std::filesystem::path& sdkHome, const char* fileName, binding::LoadCall call)
    : libraryFile_(fileName) {
    module_ = binding::LoadApiLibrary(sdkHome, libraryFile_.c_str(), call);
    loaded_ = module_ != nullptr;
}

LibraryBinding::~LibraryBinding() {
    if (module_) platform::FreeLibraryModule(module_);
    module_ = nullptr;
}

}  // namespace adapter
