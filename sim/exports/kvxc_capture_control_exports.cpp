// kvxc_capture_control_exports.cpp - the camera library's control functions around frame delivery.
#include "sim/capture/sim_capture.h"
#include "sim/exports/sim_entry_points.h"
#include "sim/kvxsim_control.h"
#include "sim/model/sim_sdk.h"

namespace {

// Runs fn(Camera&) on the camera with that ID under the session lock; -1 when there is none.
template <typename Fn>
int32_t WithCamera(const char* cameraId, Fn&& fn) {
    // A null ID ends here without taking the session lock, and the caller sees the same -1 as for
    // an unknown camera.
    if (cameraId == nullptr) return -1;
    int32_t result = -1;
    // The status of Locked is dropped, so the outcome travels through `result`. It stays -1 when
    // Find gives null and also when Locked does not run the lambda at all.
    kvxsim::Sdk::Get().Locked([&](kvxsim::Registry& registry) {
        if (kvxsim::Camera* camera = registry.Find(cameraId)) result = fn(*camera);
        return KvxErrorSuccess;
    });
    return result;
}

}  // namespace

extern "C" PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_FireLineEdge(const char* cameraId, const char* line,
                                                                     int32_t rising) {
    try {
        if (line == nullptr) return -1;
        return WithCamera(cameraId, [&](kvxsim::Camera& camera) {
            // A closed camera gets no edge: it answers -1 before its capture is asked for, just
            // like an unknown one.
            return camera.open ? kvxsim::Capture::Of(camera).LineEdgeLocked(line, rising != 0) : -1;
        });
    } catch (...) {
        return -1;
    }
}

extern "C" PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_ReadFrameCounters(const char* cameraId,
                                                                          KvxSimFrameCounters* counters) {
    try {
        if (counters == nullptr) return -1;
        // Unlike the line edge, this does not ask whether the camera is open, so the counters can
        // still be read after a close. On -1 from the lookup `*counters` keeps its old content.
        return WithCamera(cameraId, [&](kvxsim::Camera& camera) {
            *counters = kvxsim::Capture::Of(camera).CountersLocked();
            return 0;
        });
    } catch (...) {
        return -1;
    }
}

extern "C" PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_ReadCaptureState(const char* cameraId,
                                                                         KvxSimCaptureState* state) {
    try {
        if (state == nullptr) return -1;
        // The state is copied while the session lock is held, so no call that changes it under
        // that lock can come in between. A closed camera answers too.
        return WithCamera(cameraId, [&](kvxsim::Camera& camera) {
            *state = kvxsim::Capture::Of(camera).CaptureStateLocked();
            return 0;
        });
    } catch (...) {
        return -1;
    }
}

extern "C" PLATFORM_EXPORT KvxHandle_t PLATFORM_CALL KvxSim_CameraHandle(const char* cameraId) {
    try {
        KvxHandle_t handle = nullptr;
        // The -1 of WithCamera is not needed here: for a null or unknown ID the lambda does not
        // run and `handle` stays null.
        WithCamera(cameraId, [&](kvxsim::Camera& camera) {
            handle = camera.Handle(kvxsim::HandleKind::Camera);
            return 0;
        });
        return handle;
    } catch (...) {
        return nullptr;
    }
}
