// image_transform_api_access.h - the binding of the image transform library.
#pragma once

#include <filesystem>
#include <string>

#include "binding/library_binding.h"
#include "platform/platform.h"
#include "sdk/kvx_image_transform.h"

namespace adapter {

class CQLIImageTransformAPIAccess {
public:
    // Loads <sdkHome>/bin/<transform library> and binds all 12 entry points; ask IsLoaded afterwards.
    explicit CQLIImageTransformAPIAccess(const std::filesystem::path& sdkHome);
    ~CQLIImageTransformAPIAccess();
    CQLIImageTransformAPIAccess(const CQLIImageTransformAPIAccess&) = delete;
    CQLIImageTransformAPIAccess& operator=(const CQLIImageTransformAPIAccess&) = delete;

    bool IsLoaded() const { return loaded_; }
    binding::ApiVersion GetVersion() const { return version_; }

private:
    platform::ModuleHandle module_ = nullptr;
    binding::ApiVersion version_;
    bool loaded_ = false;
    std::string libraryFile_;

    KVX_TRANSFORM_ENTRY_POINTS(KVX_BINDING_MEMBER)
};

}  // namespace adapter
