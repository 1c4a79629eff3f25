// kvxc_feature_control_exports.cpp - the camera library's control of feature state at run time.
#include "sim/exports/sim_entry_points.h"
#include "sim/kvxsim_control.h"
#include "sim/model/sim_sdk.h"

extern "C" PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_SetFeatureAccess(const char* cameraId, const char* feature,
                                                                         const char* access) {
    if (cameraId == nullptr || feature == nullptr || access == nullptr) return -1;
    try {
        const kvxsim::Access parsed = kvxsim::ParseAccess(access, "KvxSim_SetFeatureAccess");
        const KvxError_t status = kvxsim::Sdk::Get().Locked([&](kvxsim::Registry& registry) -> KvxError_t {
            kvxsim::Camera* camera = registry.Find(cameraId);
            if (camera == nullptr) return KvxErrorNotFound;
            return camera->Features(kvxsim::HandleKind::Camera).SetAccess(feature, parsed) ? KvxErrorSuccess
                                                                                           : KvxErrorNotFound;
        });
        return status == KvxErrorSuccess ? 0 : -1;
    } catch (...) {
        return -1;
    }
}
