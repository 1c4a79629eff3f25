// korvel_api_access.cpp - binding the camera SDK library and reading its version.
#include "binding/korvel_api_access.h"

namespace adapter {

CKorvelAPIAccess::CKorvelAPIAccess(const std::filesystem::path& sdkHome)
    : LibraryBinding(sdkHome, platform::kSdkLibraryFile, binding::LoadCall::FromOwnDir) {
    if (!IsLoaded()) return;

    const binding::EntryPointSlot slots[] = {KVX_SDK_ENTRY_POINTS(KVX_BINDING_SLOT)};
    static_assert(sizeof(slots) / sizeof(slots[0]) == 56, "the camera SDK has 56 entry points");
    Bind("CKorvelAPIAccess::AssignProcAddress", slots);

    // Read even when a later name is missing: the version helps to diagnose exactly that.
    if (pKvxVersionQuery) {
        KvxVersionInfo info = {0, 0, 0};
        pKvxVersionQuery(&info, sizeof info);
        SetVersion({info.major, info.minor, info.patch, 0});
    }
}

}  // namespace adapter
