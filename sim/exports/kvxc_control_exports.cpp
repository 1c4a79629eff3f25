// kvxc_control_exports.cpp - the control functions only the camera library has.
#include <cstring>
#include <string>

#include "sim/exports/sim_entry_points.h"
#include "sim/kvxsim_control.h"
#include "sim/model/sim_sdk.h"

// Hands the camera description to the session as it came. An exception must not cross the C
// boundary, so it becomes -1.
extern "C" PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_AddCameraAfterNextCount(const char* cameraJson) {
    try {
        return kvxsim::Sdk::Get().AddCameraAfterNextCount(cameraJson);
    } catch (...) {
        return -1;
    }
}

extern "C" PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_ReadFeature(const char* cameraId, const char* feature,
                                                                    const char* selectorEntry, char* value,
                                                                    size_t size) {
    // A size of 0 is refused here because not even the terminator would fit, and `size - 1` below
    // would wrap around.
    if (feature == nullptr || value == nullptr || size == 0) return KvxErrorBadParameter;
    try {
        std::string text;
        // The text is fetched under the session lock into a local string; the caller's buffer is
        // filled after the lock is released.
        const KvxError_t status = kvxsim::Sdk::Get().Locked([&](kvxsim::Registry& registry) -> KvxError_t {
            kvxsim::Camera* camera = registry.Find(cameraId);
            if (camera == nullptr) return KvxErrorNotFound;
            return camera->Features(kvxsim::HandleKind::Camera).ValueText(feature, selectorEntry, &text);
        });
        if (status != KvxErrorSuccess) return status;
        // One byte stays reserved for the terminator. "Mono8" with size 6 is copied whole; with
        // size 5 only "Mono" fits and the call returns KvxErrorMoreData.
        const size_t copied = text.size() < size ? text.size() : size - 1;
        std::memcpy(value, text.data(), copied);
        value[copied] = '\0';
        return copied == text.size() ? KvxErrorSuccess : KvxErrorMoreData;
    } catch (...) {
        return KvxErrorInternalFault;
    }
}
