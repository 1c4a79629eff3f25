// korvel_api_access.h - the binding of the camera SDK library, one callable member per entry point.
#pragma once

#include <filesystem>

#include "binding/library_binding.h"
#include "sdk/kvx_api.h"

namespace adapter {

class CKorvelAPIAccess : public LibraryBinding {
public:
    // Loads <sdkHome>/bin/<SDK library> and binds all 56 entry points; ask IsLoaded afterwards.
    explicit CKorvelAPIAccess(const std::filesystem::path& sdkHome);

    KVX_SDK_ENTRY_POINTS(KVX_BINDING_MEMBER)
};

}  // namespace adapter
