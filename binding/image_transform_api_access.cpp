// image_transform_api_access.cpp - binding the image transform library and reading its version.
#include "binding/image_transform_api_access.h"

namespace adapter {

CQLIImageTransformAPIAccess::CQLIImageTransformAPIAccess(const std::filesystem::path& sdkHome)
    : LibraryBinding(sdkHome, platform::kTransformLibraryFile, binding::LoadCall::Plain) {
    if (!IsLoaded()) return;

    const binding::EntryPointSlot slots[] = {KVX_TRANSFORM_ENTRY_POINTS(KVX_BINDING_SLOT)};
    static_assert(sizeof(slots) / sizeof(slots[0]) == 12, "the transform library has 12 entry points");
    Bind("CQLIImageTransformAPIAccess::AssignProcAddress", slots);

    if (pKvxGetImageTransformVersion) {
        uint32_t packed = 0;
        pKvxGetImageTransformVersion(&packed);
        SetVersion({(packed >> 24) & 0xFF, (packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF});
    }
}

}  // namespace adapter
