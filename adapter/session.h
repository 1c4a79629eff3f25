// session.h - everything one start of the adapter creates: both library bindings, the camera
// table and the frame path over them.
//
// Built whole or not at all, installed behind one pointer (adapter_state.h) and taken down
// whole. Its destruction releases the SDK library, then the table's memory, then the transform
// library: the SDK must have been shut down before (ShutdownAdapter), so that it holds no buffer
// of the table any more.
#pragma once

#include <filesystem>

#include "adapter/camera_table.h"
#include "binding/image_transform_api_access.h"
#include "binding/korvel_api_access.h"
#include "channel/frame_path.h"

namespace adapter {

class AdapterSession {
public:
    AdapterSession(const std::filesystem::path& sdkHome, FramePath frames);
    AdapterSession(const AdapterSession&) = delete;
    AdapterSession& operator=(const AdapterSession&) = delete;

    CKorvelAPIAccess& Sdk() { return sdk_; }
    CQLIImageTransformAPIAccess& Transform() { return transform_; }
    CAdapterData& Table() { return table_; }
    FramePath& Frames() { return frames_; }
    // True when both libraries are loaded with every entry point the adapter needs.
    bool LibrariesLoaded() const { return sdk_.IsLoaded() && transform_.IsLoaded(); }

private:
    // Destroyed bottom up: the SDK library first, the transform library last.
    CQLIImageTransformAPIAccess transform_;
    CAdapterData table_;
    CKorvelAPIAccess sdk_;
    FramePath frames_;
};

}  // namespace adapter
