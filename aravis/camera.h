// camera.h - one camera Aravis found: its identity and record, its open session (the Aravis
// camera, its node map, its stream's features) and its frames.
#pragma once

#include <arv.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "aravis/capture.h"
#include "aravis/fixed_features.h"
#include "aravis/genicam_features.h"
#include "aravis/layered_features.h"
#include "aravis/text_pool.h"
#include "sdk/kvx_api.h"

namespace kvxarv {

// What Aravis's device list says of a camera.
struct DeviceIdentity {
    std::string id, vendor, model, serial, protocol, address;
};

class Camera {
public:
    Camera(const DeviceIdentity& identity, KvxHandle_t transportLayer);
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // The handles of this camera, its stream and its chunk access: distinct, stable addresses.
    KvxHandle_t Handle() { return this; }
    KvxHandle_t StreamHandle() { return &streamTag_; }
    KvxHandle_t ChunkHandle() { return &chunkTag_; }

    const std::string& Id() const { return id_; }
    void Update(const DeviceIdentity& identity, KvxHandle_t transportLayer);
    void FillInfo(KvxCameraInfo* info) const;

    KvxError_t Open(uint32_t accessMode);
    KvxError_t Close();
    bool IsOpen();

    // Runs fn(FeatureSet&) on the node map, the stream's table or, inside a chunk callback, the
    // node map reading that frame's chunks; KvxErrorBadHandle when the camera is closed,
    // KvxErrorIO at once when Aravis lost the camera.
    template <typename Fn>
    KvxError_t WithFeatures(KvxHandle_t handle, Fn&& fn) {
        std::lock_guard<std::mutex> lock(control_);
        FeatureSet* set = FeaturesLocked(handle);
        if (set == nullptr) return KvxErrorBadHandle;
        return lost_ ? KvxErrorIO : fn(*set);
    }

    KvxError_t PayloadSize(uint32_t* size);
    KvxError_t MemoryRead(uint64_t address, uint32_t size, char* data);
    KvxError_t MemoryWrite(uint64_t address, uint32_t size, const char* data);

    Capture& Frames() { return capture_; }
    KvxError_t CaptureStart();
    KvxError_t CaptureEnd();
    KvxError_t ChunkAccess(const KvxFrame_t* frame, KvxChunkAccessCallback callback, void* context);

private:
    static void OnControlLost(ArvDevice* device, gpointer camera);
    FeatureSet* FeaturesLocked(KvxHandle_t handle);
    void BuildStreamFeatures();
    void AddStreamCounters(FixedFeatures& features);
    void LockTransportParameters(bool locked);

    std::mutex control_;
    TextPool texts_;
    std::string id_;
    const char* cameraId_;
    const char* name_;
    const char* interfaceId_;
    const char* model_;
    const char* serial_;
    KvxHandle_t transportLayer_;
    KvxHandle_t streams_[1];
    char streamTag_ = 0;
    char chunkTag_ = 0;

    ArvCamera* camera_ = nullptr;
    std::unique_ptr<GenicamFeatures> genicam_;
    std::unique_ptr<FixedFeatures> streamFeatures_;
    // The camera's handle: its node map, and beneath it the stream's counters.
    std::unique_ptr<FixedFeatures> streamCounters_;
    std::unique_ptr<LayeredFeatures> cameraFeatures_;
    bool chunkActive_ = false;
    // Set by Aravis's heartbeat when the camera stopped answering: from then on every call that
    // would talk to it fails at once instead of waiting out the protocol's retries.
    std::atomic<bool> lost_{false};
    Capture capture_;
};

}  // namespace kvxarv
