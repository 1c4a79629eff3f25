// image_transform_api_access.cpp - loading and binding the image transform library.
#include "binding/image_transform_api_access.h"

namespace adapter {

// loaded_ ends up true only when the library loads and every name is found. The forwarding members
// call their pointers unchecked, so IsLoaded must be asked first.
CQLIImageTransformAPIAccess::CQLIImageTransformAPIAccess(const std::filesystem::path& sdkHome)
    : libraryFile_(platform::kTransformLibraryFile) {
    module_ = binding::LoadApiLibrary(sdkHome, libraryFile_.c_str(), binding::LoadCall::Plain);
    loaded_ = module_ != nullptr;
    if (!loaded_) return;

    const binding::EntryPointSlot slots[] = {KVX_TRANSFORM_ENTRY_POINTS(KVX_BINDING_SLOT)};
    static_assert(sizeof(slots) / sizeof(slots[0]) == 12, "the transform library has 12 entry points");
    // A missing name stops the binding: earlier slots stay bound, later ones null, and the module
    // stays loaded until the destructor.
    loaded_ = binding::AssignProcAddress(module_, "CQLIImageTransformAPIAccess::AssignProcAddress", slots,
                                         sizeof(slots) / sizeof(slots[0]));

    // Tests the pointer, not loaded_, so the version is available even if a later name failed.
    // 0x01020304 unpacks to 1.2.3.4.
    if (pKvxGetImageTransformVersion) {
        uint32_t packed = 0;
        pKvxGetImageTransformVersion(&packed);
        version_.major = (packed >> 24) & 0xFF;
        version_.minor = (packed >> 16) & 0xFF;
        version_.patch = (packed >> 8) & 0xFF;
        version_.build = packed & 0xFF;
    }
}

CQLIImageTransformAPIAccess::~CQLIImageTransformAPIAccess() {
    if (module_) platform::FreeLibraryModule(module_);
    module_ = nullptr;
}

}  // namespace adapter
