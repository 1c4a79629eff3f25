// sdk_state.cpp - start-up, discovery, the camera table and handle look-up.
#include "aravis/sdk_state.h"

#include <arv.h>

#include <algorithm>
#include <cstring>

#include "aravis/named_cameras.h"

namespace kvxarv {

namespace {

// Aravis's discovery waits a second for answers. A listing takes the device list of a discovery
// this recent instead, also across a shutdown and a new start in the same process: a host that
// starts again soon after, or counts and then fills its array, does not wait once more. Cameras
// named anew by address are looked for at once.
constexpr auto kDiscoveryReuse = std::chrono::seconds(10);

std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

TransportLayer::TransportLayer(const std::string& protocol) : protocol_(protocol), features_(texts_) {
    // Each closure keeps its own copy of the value: the parameter may refer to a temporary, such
    // as the joined TLID text, that is gone once Add returns.
    const auto fixedText = [](const char* name, const std::string& value, const char* description) {
        FixedFeature feature;
        feature.name = name;
        feature.description = description;
        feature.readString = [value](std::string* out) -> KvxError_t {
            *out = value;
            return KvxErrorSuccess;
        };
        return feature;
    };
    features_.Add(fixedText("TLVendorName", "Aravis", "The transport layer's vendor."));
    features_.Add(fixedText("TLModelName", protocol, "The transport layer's protocol."));
    features_.Add(fixedText("TLVersion", ARAVIS_VERSION, "The Aravis version the library was built with."));
    features_.Add(fixedText("TLID", "Aravis-" + protocol, "The transport layer's identifier."));
}

Sdk& Sdk::Get() {
    // Never destroyed: a host's exit handler may still close cameras after static destruction.
    static Sdk* sdk = new Sdk();
    return *sdk;
}

KvxError_t Sdk::Startup() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++starts_;
    return KvxErrorSuccess;
}

// Starts nest: after two starts the first shutdown takes the count from 2 to 1 and leaves the
// cameras open, the second reaches 0 and closes them. A shutdown without a start is ignored, so
// the count never falls below 0.
void Sdk::Shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (starts_ == 0) return;
    if (--starts_ > 0) return;
    for (auto& camera : cameras_)
        if (camera->IsOpen()) camera->Close();
}

// The caller holds mutex_, and handlesMutex_ is taken inside it. Taking the two in the opposite
// order anywhere could deadlock.
TransportLayer* Sdk::LayerLocked(const std::string& protocol) {
    for (auto& layer : layers_)
        if (layer->Protocol() == protocol) return layer.get();
    layers_.push_back(std::make_unique<TransportLayer>(protocol));
    TransportLayer* layer = layers_.back().get();
    std::lock_guard<std::mutex> lock(handlesMutex_);
    handles_[layer] = {HandleKind::TransportLayer, nullptr, layer};
    return layer;
}

Camera* Sdk::FindLocked(const char* cameraId) {
    for (auto& camera : cameras_)
        if (camera->Id() == cameraId) return camera.get();
    return nullptr;
}

// A camera not seen yet may have come since the last listing.
Camera* Sdk::FindOrDiscoverLocked(const char* cameraId) {
    // A known ID is answered without a discovery, even if its camera has left the device list. An
    // unknown one costs a full discovery each time, since the reuse period counts only in
    // ListCameras.
    Camera* camera = FindLocked(cameraId);
    if (camera != nullptr) return camera;
    DiscoverLocked();
    return FindLocked(cameraId);
}

// The cameras named by address, or else every camera Aravis's broadcast finds.
void Sdk::DiscoverLocked() {
    // Only the present list starts anew; cameras_ keeps its entries, so pointers and handles from
    // earlier listings still hold.
    present_.clear();
    const std::vector<std::string> addresses = NamedCameraAddresses();
    // Named addresses replace the broadcast altogether: if none of them answers, the present list
    // stays empty.
    if (addresses.empty()) {
        arv_update_device_list();
        const unsigned count = arv_get_n_devices();
        for (unsigned i = 0; i < count; ++i) {
            DeviceIdentity identity;
            identity.id = Text(arv_get_device_id(i));
            identity.vendor = Text(arv_get_device_vendor(i));
            identity.model = Text(arv_get_device_model(i));
            identity.serial = Text(arv_get_device_serial_nbr(i));
            identity.protocol = Text(arv_get_device_protocol(i));
            identity.address = Text(arv_get_device_address(i));
            // The ID is the key of the camera table, so a device without one is left out.
            if (!identity.id.empty()) EnterLocked(identity);
        }
    } else {
        for (const std::string& address : addresses) {
            // A camera this process holds open answers from its table: a second opening would not
            // get its control.
            Camera* known = FindLocked(address.c_str());
            DeviceIdentity identity;
            if (known != nullptr && known->IsOpen())
                present_.push_back(known);
            else if (IdentifyByAddress(address, &identity))
                EnterLocked(identity);
        }
    }
    // Recorded even when no camera was found, so a listing soon after reuses the empty result too.
    // The time is taken after the wait for answers, not before it.
    discovered_ = true;
    discoveredAddresses_ = addresses;
    lastDiscovery_ = std::chrono::steady_clock::now();
}

// The layer comes first because a new camera is built with it. LayerLocked has released
// handlesMutex_ by the time this method takes it; a std::mutex must not be locked twice by one
// thread.
void Sdk::EnterLocked(const DeviceIdentity& identity) {
    TransportLayer* layer = LayerLocked(identity.protocol);
    Camera* camera = FindLocked(identity.id.c_str());
    if (camera == nullptr) {
        cameras_.push_back(std::make_unique<Camera>(identity, layer));
        camera = cameras_.back().get();
        std::lock_guard<std::mutex> lock(handlesMutex_);
        handles_[camera->Handle()] = {HandleKind::Camera, camera, nullptr};
        handles_[camera->StreamHandle()] = {HandleKind::Stream, camera, nullptr};
        handles_[camera->ChunkHandle()] = {HandleKind::Chunk, camera, nullptr};
    } else {
        // A camera that comes back keeps its object, and so the handles already given out for it.
        camera->Update(identity, layer);
    }
    present_.push_back(camera);
}

KvxError_t Sdk::ListCameras(KvxCameraInfo* list, uint32_t length, uint32_t* found) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The variable is read again at each listing, so a changed set or order of addresses forces a
    // discovery. The discovered_ flag keeps the initial time point from passing as a recent one. A
    // list 9 seconds old is reused, one of exactly 10 seconds is not.
    const bool recent = discovered_ && discoveredAddresses_ == NamedCameraAddresses() &&
                        std::chrono::steady_clock::now() - lastDiscovery_ < kDiscoveryReuse;
    if (!recent) DiscoverLocked();
    *found = static_cast<uint32_t>(present_.size());
    if (list == nullptr) return KvxErrorSuccess;
    // With three cameras present and room for two, found is 3, two entries are filled and the
    // result is KvxErrorMoreData. A null list has already returned with the count alone.
    const size_t filled = std::min<size_t>(length, present_.size());
    for (size_t i = 0; i < filled; ++i) present_[i]->FillInfo(&list[i]);
    return filled < present_.size() ? KvxErrorMoreData : KvxErrorSuccess;
}

KvxError_t Sdk::CameraInfo(const char* cameraId, KvxCameraInfo* info) {
    std::lock_guard<std::mutex> lock(mutex_);
    Camera* camera = FindOrDiscoverLocked(cameraId);
    if (camera == nullptr) return KvxErrorNotFound;
    camera->FillInfo(info);
    return KvxErrorSuccess;
}

KvxError_t Sdk::CameraInfo(Camera& camera, KvxCameraInfo* info) {
    std::lock_guard<std::mutex> lock(mutex_);
    camera.FillInfo(info);
    return KvxErrorSuccess;
}

KvxError_t Sdk::Open(const char* cameraId, uint32_t accessMode, KvxHandle_t* handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    Camera* camera = FindOrDiscoverLocked(cameraId);
    if (camera == nullptr) return KvxErrorNotFound;
    // The camera opens with mutex_ held, so listings and other openings wait for it; Resolve does
    // not, as it takes only handlesMutex_.
    const KvxError_t status = camera->Open(accessMode);
    if (status == KvxErrorSuccess) *handle = camera->Handle();
    return status;
}

KvxError_t Sdk::Close(Camera& camera) {
    std::lock_guard<std::mutex> lock(mutex_);
    return camera.Close();
}

bool Sdk::Resolve(KvxHandle_t handle, HandleTarget* target) {
    std::lock_guard<std::mutex> lock(handlesMutex_);
    auto it = handles_.find(handle);
    if (it == handles_.end()) return false;
    *target = it->second;
    return true;
}

// The cameras are gathered under the lock and asked after its release, so Knows never runs with
// handlesMutex_ held. A camera is entered under its camera, stream and chunk handles; taking just
// the first kind asks it once.
Camera* Sdk::FrameOwner(const KvxFrame_t* frame) {
    std::vector<Camera*> cameras;
    {
        std::lock_guard<std::mutex> lock(handlesMutex_);
        for (const auto& entry : handles_)
            if (entry.second.kind == HandleKind::Camera) cameras.push_back(entry.second.camera);
    }
    for (Camera* camera : cameras)
        if (camera->Frames().Knows(frame)) return camera;
    return nullptr;
}

}  // namespace kvxarv
