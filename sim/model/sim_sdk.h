// sim_sdk.h - the session state of the simulated camera SDK: start count, cameras, handles.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/kvx_api.h"
#include "sim/frame/sim_config.h"
#include "sim/frame/sim_lock.h"
#include "sim/model/sim_camera.h"
#include "sim/model/sim_timing.h"

namespace kvxsim {

class Sdk {
public:
    // Never destroyed: the adapter's exit handler still calls in after static destruction.
    static Sdk& Get();

    KvxError_t Startup();
    // The last of the session's shutdowns closes every camera and runs `closed` on each under the
    // state lock, then `ended` outside it (but still serialised with startup); earlier ones only
    // count down.
    void Shutdown(const std::function<void(Camera&)>& closed, const std::function<void()>& ended);
    // The configuration in force (looked up when first needed).
    std::shared_ptr<const kvxsim::Configuration> CurrentConfiguration();
    std::string Describe(const void* handle);

    // KvxCamerasList, KvxCameraInfoQuery and KvxCameraOpen, once the SDK is started.
    KvxError_t ListCameras(KvxCameraInfo* list, uint32_t listLength, uint32_t* numFound, uint32_t sizeofInfo);
    KvxError_t CameraInfo(const char* cameraId, KvxCameraInfo* info, uint32_t sizeofInfo);
    KvxError_t OpenCamera(const char* cameraId, KvxHandle_t* camera);
    // KvxSim_AddCameraAfterNextCount: 0, or -1 for an invalid or already present camera.
    int32_t AddCameraAfterNextCount(const char* cameraJson);

    // Runs fn(Registry&) under the state lock once the SDK is started.
    template <typename Fn>
    KvxError_t Locked(Fn&& fn) {
        ExitSafeLock lock(mutex_);
        if (startCount_ == 0) return KvxErrorApiNotStarted;
        SyncLocked();
        return fn(*registry_);
    }

    // Runs fn(FeatureSet&) on the object a handle names. Camera and stream features need the
    // camera open; the transport layer and interface are there as long as the SDK is started.
    template <typename Fn>
    KvxError_t WithFeatures(KvxHandle_t handle, Fn&& fn) {
        return WithTaggedFeatures(handle, [&](FeatureSet& features, const HandleTag&) { return fn(features); });
    }

    // The same, with fn(FeatureSet&, const HandleTag&) also told which object the handle names.
    template <typename Fn>
    KvxError_t WithTaggedFeatures(KvxHandle_t handle, Fn&& fn) {
        return Locked([&](Registry& registry) -> KvxError_t {
            const HandleTag* tag = registry.Resolve(handle);
            if (tag == nullptr) return KvxErrorBadHandle;
            const bool needsOpen = tag->kind == HandleKind::Camera || tag->kind == HandleKind::Stream;
            if (needsOpen && !tag->camera->open) return KvxErrorBadHandle;
            FeatureSet& features = tag->camera->Features(tag->kind);
            features.Settle();
            if (tag->kind == HandleKind::Camera) RefreshResultingFrameRate(*tag->camera);
            return fn(features, *tag);
        });
    }

    // The same for a write (fn(FeatureSet&)), which a camera of a home that keeps its settings
    // keeps across processes once it succeeded.
    template <typename Fn>
    KvxError_t WithWrittenFeature(KvxHandle_t handle, const char* name, Fn&& fn) {
        return WithTaggedFeatures(handle, [&](FeatureSet& features, const HandleTag& tag) -> KvxError_t {
            const KvxError_t status = fn(features);
            if (status == KvxErrorSuccess && tag.kind == HandleKind::Camera) KeepLocked(*tag.camera, name);
            return status;
        });
    }

    // After a command of the camera's own ran: "DeviceReset" puts the camera's features back to
    // their configured values and forgets what was kept of them.
    void CommandRanLocked(Camera& camera, const char* name);

    // Runs fn(Camera&) for an open camera's handle.
    template <typename Fn>
    KvxError_t WithOpenCamera(KvxHandle_t handle, Fn&& fn) {
        return Locked([&](Registry& registry) -> KvxError_t {
            const HandleTag* tag = registry.Resolve(handle);
            if (tag == nullptr || tag->kind != HandleKind::Camera || !tag->camera->open) return KvxErrorBadHandle;
            tag->camera->Features(HandleKind::Camera).Settle();
            return fn(*tag->camera);
        });
    }

private:
    Sdk() = default;
    void SyncLocked();
    // Plugs the cameras waiting for a counting call in.
    void AfterCountingCallLocked();
    // Keeps a camera feature's new value in the settings file, where the home keeps settings
    // (selected features, which hold one value per selector entry, are not kept).
    void KeepLocked(Camera& camera, const char* name);

    ExitSafeMutex lifecycle_;  // serialises startup and shutdown, held while `ended` of Shutdown runs
    ExitSafeMutex mutex_;      // everything below; never held while waiting for a worker
    int startCount_ = 0;
    Registry* registry_ = nullptr;
    uint64_t generation_ = 0;
    std::shared_ptr<const kvxsim::Configuration> configuration_;
    // Registries of earlier configurations: their texts were handed out and stay readable.
    std::vector<Registry*> retired_;
    std::vector<CameraDef> pending_;
};

}  // namespace kvxsim
