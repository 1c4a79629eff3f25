// sdk_state.h - the library's process-wide state: the start count, the cameras Aravis found, the
// transport layers, and the handles they answer to.
//
// Cameras and transport layers are never freed (handles and texts handed out stay valid until
// the library is unloaded, which it never is); a camera that left the device list is kept and
// reported again when it comes back.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "aravis/camera.h"
#include "aravis/fixed_features.h"
#include "aravis/text_pool.h"
#include "sdk/kvx_api.h"

namespace kvxarv {

// One Aravis interface protocol ("GigEVision", "USB3Vision"): the transportLayer of its cameras.
class TransportLayer {
public:
    explicit TransportLayer(const std::string& protocol);
    const std::string& Protocol() const { return protocol_; }
    FeatureSet& Features() { return features_; }

private:
    std::string protocol_;
    TextPool texts_;
    FixedFeatures features_;
};

enum class HandleKind { Camera, Stream, Chunk, TransportLayer };

struct HandleTarget {
    HandleKind kind;
    Camera* camera;
    TransportLayer* transportLayer;
};

class Sdk {
public:
    static Sdk& Get();

    KvxError_t Startup();
    void Shutdown();
    bool Started() const { return starts_.load() > 0; }

    KvxError_t ListCameras(KvxCameraInfo* list, uint32_t length, uint32_t* found);
    KvxError_t CameraInfo(const char* cameraId, KvxCameraInfo* info);
    KvxError_t CameraInfo(Camera& camera, KvxCameraInfo* info);
    KvxError_t Open(const char* cameraId, uint32_t accessMode, KvxHandle_t* handle);
    KvxError_t Close(Camera& camera);

    // The object behind a handle; false for anything this library did not hand out.
    bool Resolve(KvxHandle_t handle, HandleTarget* target);
    // The camera that announced `frame`, or null.
    Camera* FrameOwner(const KvxFrame_t* frame);

private:
    Sdk() = default;
    void DiscoverLocked();
    void EnterLocked(const DeviceIdentity& identity);
    Camera* FindLocked(const char* cameraId);
    Camera* FindOrDiscoverLocked(const char* cameraId);
    TransportLayer* LayerLocked(const std::string& protocol);

    std::atomic<int> starts_{0};
    std::mutex mutex_;  // the start count's changes, the camera table, Aravis's device list
    std::vector<std::unique_ptr<Camera>> cameras_;
    std::vector<Camera*> present_;  // the latest device list, in Aravis's order
    std::vector<std::unique_ptr<TransportLayer>> layers_;
    bool discovered_ = false;
    std::vector<std::string> discoveredAddresses_;  // the cameras named by address then
    std::chrono::steady_clock::time_point lastDiscovery_;

    std::mutex handlesMutex_;  // held only for a look-up, never while Aravis works
    std::unordered_map<const void*, HandleTarget> handles_;
};

}  // namespace kvxarv
