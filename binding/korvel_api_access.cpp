// korvel_api_access.cpp - loading and binding the camera SDK library.
#include "binding/korvel_api_access.h"

namespace adapter {

CKorvelAPIAccess::CKorvelAPIAccess(const std::filesystem::path& sdkHome) : libraryFile_(platform::kSdkLibraryFile) {
    module_ = binding::LoadApiLibrary(sdkHome, libraryFile_.c_str(), binding::LoadCall::FromOwnDir);
    loaded_ = module_ != nullptr;
    if (!loaded_) return;

    const binding::EntryPointSlot slots[] = {KVX_SDK_ENTRY_POINTS(KVX_BINDING_SLOT)};
    static_assert(sizeof(slots) / sizeof(slots[0]) == 56, "the camera SDK has 56 entry points");
    loaded_ = binding::AssignProcAddress(module_, "CKorvelAPIAccess::AssignProcAddress", slots,
                                         sizeof(slots) / sizeof(slots[0]));

    // Read even when a later name is missing: the version helps to diagnose exactly that.
    if (pKvxVersionQuery) {
        KvxVersionInfo info = {0, 0, 0};
        pKvxVersionQuery(&info, sizeof info);
        version_.major = info.major;
        version_.minor = info.minor;
        version_.patch = info.patch;
        version_.build = 0;
    }
}

CKorvelAPIAccess::~CKorvelAPIAccess() {
    if (module_) platform::FreeLibraryModule(module_);
    module_ = nullptr;
}

}  // namespace adapter
