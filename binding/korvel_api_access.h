// korvel_api_access.h - the binding of the camera SDK library, one callable member per entry point.
#pragma once

#include <filesystem>
#include <string>

#include "binding/library_binding.h"
#include "platform/platform.h"
#include "sdk/kvx_api.h"

namespace adapter {

class CKorvelAPIAccess {
public:
    // Loads <sdkHome>/bin/<SDK library> and binds all 56 entry points; ask IsLoaded afterwards.
    explicit CKorvelAPIAccess(const std::filesystem::path& sdkHome);
    ~CKorvelAPIAccess();
    CKorvelAPIAccess(const CKorvelAPIAccess&) = delete;
    CKorvelAPIAccess& operator=(const CKorvelAPIAccess&) = delete;

    bool IsLoaded() const { return loaded_; }
    binding::ApiVersion GetVersion() const { return version_; }

private:
    platform::ModuleHandle module_ = nullptr;
    binding::ApiVersion version_;
    bool loaded_ = false;
    std::string libraryFile_;

    KVX_SDK_ENTRY_POINTS(KVX_BINDING_MEMBER)
};

}  // namespace adapter
