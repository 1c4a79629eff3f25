// image_transform_api_access.h - the binding of the image transform library.
#pragma once

#include <filesystem>

#include "binding/library_binding.h"
#include "sdk/kvx_image_transform.h"

namespace adapter {

class CQLIImageTransformAPIAccess : public LibraryBinding {
public:
    // Loads <sdkHome>/bin/<transform library> and binds all 12 entry points; ask IsLoaded afterwards.
    explicit CQLIImageTransformAPIAccess(const std::filesystem::path& sdkHome);

    KVX_TRANSFORM_ENTRY_POINTS(KVX_BINDING_MEMBER)
};

}  // namespace adapter
