// kvxc_listing_control_exports.cpp - a camera named by its place in the listing.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "sim/kvxsim_listing_control.h"
#include "sim/model/sim_sdk.h"

extern "C" PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_ListedCameraId(int32_t index, char* id, size_t size) {
    static_assert(std::is_same<decltype(&KvxSim_ListedCameraId), KvxSim_ListedCameraId_t>::value,
                  "KvxSim_ListedCameraId drifted");
    try {
        if (id == nullptr || size == 0 || index < 0) return -1;
        int32_t result = -1;
        kvxsim::Sdk::Get().Locked([&](kvxsim::Registry& registry) {
            const auto& cameras = registry.Cameras();
            if (static_cast<size_t>(index) >= cameras.size()) return KvxErrorSuccess;
            const std::string& cameraId = cameras[static_cast<size_t>(index)]->Definition().id;
            const size_t length = std::min(cameraId.size(), size - 1);
            std::memcpy(id, cameraId.data(), length);
            id[length] = '\0';
            result = 0;
            return KvxErrorSuccess;
        });
        return result;
    } catch (...) {
        return -1;
    }
}
