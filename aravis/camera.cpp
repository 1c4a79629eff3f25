// camera.cpp - opening, closing and the session state of one camera.
#include "aravis/camera.h"

#include <cstdint>

#include "aravis/arv_status.h"
#include "aravis/background_release.h"

namespace kvxarv {

// Runs one camera's life: identity texts for the host's record, open and close of the Aravis
// camera, the feature sets behind the camera, stream and chunk handles, and capture. Open builds
// the node map and feature sets that later calls reach through FeaturesLocked; CaptureStart and
// CaptureEnd bracket streaming; Close ends capture, then dismantles what Open built. The mutex
// control_ guards the session members, while the atomic lost_ is set by an Aravis signal without
// it. Capture is ended, and chunk callbacks run, with control_ released, because code on those
// paths may need the mutex itself.
Camera::Camera(const DeviceIdentity& identity, KvxHandle_t transportLayer)
    : id_(identity.id), capture_(this, &streamTag_) {
    streams_[0] = StreamHandle();
    Update(identity, transportLayer);
}

// Replaces the texts and transport layer that FillInfo hands out, but not id_, so Open and the
// StreamID feature keep the id given at construction. A vendor "V" with model "M" gives the name
// "V M"; without a vendor the name is just "M".
void Camera::Update(const DeviceIdentity& identity, KvxHandle_t transportLayer) {
    cameraId_ = texts_.Intern(identity.id);
    name_ = texts_.Intern(identity.vendor.empty() ? identity.model : identity.vendor + " " + identity.model);
    interfaceId_ = texts_.Intern(identity.protocol);
    model_ = texts_.Intern(identity.model);
    serial_ = texts_.Intern(identity.serial);
    transportLayer_ = transportLayer;
}

void Camera::FillInfo(KvxCameraInfo* info) const {
    *info = KvxCameraInfo{};
    info->cameraId = cameraId_;
    info->cameraName = name_;
    info->interfaceId = interfaceId_;
    info->model = model_;
    info->serial = serial_;
    info->transportLayer = transportLayer_;
    // Points into this object, so the caller's record can be used for its streams only as long as
    // the Camera exists.
    info->streams = streams_;
    info->streamCount = 1;
    info->accessModes = KvxAccessModeFull;
}

// Takes control_, which is not recursive: a method already holding it must test camera_ directly
// instead.
bool Camera::IsOpen() {
    std::lock_guard<std::mutex> lock(control_);
    return camera_ != nullptr;
}

KvxError_t Camera::Open(uint32_t accessMode) {
    std::lock_guard<std::mutex> lock(control_);
    // Aravis 0.8 opens a camera only as its controller.
    if (accessMode != KvxAccessModeFull) return KvxErrorNotSupported;
    // A second open is refused and leaves the running session untouched.
    if (camera_ != nullptr) return KvxErrorInvalidAccess;
    ArvError error;
    ArvCamera* camera = arv_camera_new(id_.c_str(), error.out());
    // Aravis may return no camera without setting an error; that case is reported as not found.
    if (camera == nullptr) return error.failed() ? error.status() : KvxErrorNotFound;
    // Another host controls it: Aravis opens it all the same, but the camera refuses every write.
    if (arv_camera_is_gv_device(camera) && !arv_gv_device_is_controller(ARV_GV_DEVICE(arv_camera_get_device(camera)))) {
        g_object_unref(camera);
        return KvxErrorInvalidAccess;
    }
    // Set before the feature sets are built, since AddStreamCounters and BuildStreamFeatures ask
    // camera_ whether it is a GigE Vision device.
    camera_ = camera;
    // Cleared before the signal is connected, so that a loss reported right after connecting is
    // not overwritten.
    lost_ = false;
    g_signal_connect(arv_camera_get_device(camera), "control-lost", G_CALLBACK(OnControlLost), this);
    // Must exist before BuildStreamFeatures, which dereferences it to layer the camera's features.
    genicam_ = std::make_unique<GenicamFeatures>(arv_device_get_genicam(arv_camera_get_device(camera)), texts_);
    BuildStreamFeatures();
    return KvxErrorSuccess;
}

// Ends capture, revokes the frames, then drops the session under the lock. If capture cannot be
// ended, its status is returned and the camera stays open with everything in place, so the call
// can be repeated.
KvxError_t Camera::Close() {
    if (!IsOpen()) return KvxErrorBadHandle;
    // Capture ends without the control lock: a frame callback may still be reading features.
    const KvxError_t ended = capture_.End(lost_);
    if (ended != KvxErrorSuccess) return ended;
    capture_.RevokeAll();
    std::lock_guard<std::mutex> lock(control_);
    // Checked again because control_ was free while capture ended, and another thread may have
    // closed the camera meanwhile.
    if (camera_ == nullptr) return KvxErrorBadHandle;
    // The layered set goes first, as it was built over the node map and the counters released
    // after it.
    cameraFeatures_.reset();
    genicam_.reset();
    streamFeatures_.reset();
    streamCounters_.reset();
    chunkActive_ = false;
    // Disconnected before the reference is dropped: a lost camera's device can live on in the
    // background thread and must not signal into this object.
    g_signal_handlers_disconnect_by_data(arv_camera_get_device(camera_), this);
    // Closing gives the camera's control back, a request a lost camera never answers.
    if (lost_)
        ReleaseInBackground(camera_);
    else
        g_object_unref(camera_);
    camera_ = nullptr;
    return KvxErrorSuccess;
}

// Only sets the atomic flag and takes no lock, so it is not held up by a call that keeps control_
// while waiting for the camera. Open alone clears the flag.
void Camera::OnControlLost(ArvDevice*, gpointer camera) { static_cast<Camera*>(camera)->lost_ = true; }

// The caller holds control_ and keeps it while using the result. The chunk handle resolves only
// during a ChunkAccess, and to the bare node map, without the stream counters beneath it.
FeatureSet* Camera::FeaturesLocked(KvxHandle_t handle) {
    if (camera_ == nullptr) return nullptr;
    if (handle == Handle()) return cameraFeatures_.get();
    if (handle == StreamHandle()) return streamFeatures_.get();
    if (handle == ChunkHandle() && chunkActive_) return genicam_.get();
    return nullptr;
}

namespace {

// Aravis's counters of a stream (arv_stream_get_statistics, and the GigE Vision stream's own),
// by the names they are served under. Each counts from the start of capture.
struct StreamCounter {
    const char* feature;
    const char* info;  // Aravis's name of the counter
    bool gigeVisionOnly;
    const char* description;
};
// clang-format off
constexpr StreamCounter kStreamCounters[] = {
    {"StreamCompletedFrames", "n_completed_buffers", false, "Frames the stream completed."},
    {"StreamFailedFrames",    "n_failures",          false, "Frames the stream gave up incomplete (packets missing, timed out, aborted)."},
    {"StreamUnderrunFrames",  "n_underruns",         false, "Frames lost because no buffer was queued for them."},
    {"StreamMissingFrames",   "n_missing_frames",    true,  "Frames of which no packet arrived, by the gaps in the frame numbers."},
    {"StreamReceivedPackets", "n_received_packets",  true,  "Stream packets received."},
    {"StreamMissingPackets",  "n_missing_packets",   true,  "Stream packets found missing."},
    {"StreamResendRequests",  "n_resend_requests",   true,  "Resend requests sent to the camera."},
    {"StreamResentPackets",   "n_resent_packets",    true,  "Missing stream packets the camera sent again."},
};
// clang-format on

}  // namespace

void Camera::AddStreamCounters(FixedFeatures& features) {
    const bool gigeVision = arv_camera_is_gv_device(camera_);
    for (const StreamCounter& counter : kStreamCounters) {
        // A camera that is not GigE Vision gets three of the eight counters: completed, failed and
        // underrun frames.
        if (counter.gigeVisionOnly && !gigeVision) continue;
        FixedFeature feature;
        feature.name = counter.feature;
        feature.type = KvxFeatureDataInt;
        feature.category = "/StreamStatistics";
        feature.description =
            std::string(counter.description) + " Since capture started; after it ended, the last run's.";
        const char* info = counter.info;
        feature.readInt = [this, info](int64_t* value) -> KvxError_t {
            // Asks the capture object, not the camera. A count beyond the signed 64-bit range is
            // served as INT64_MAX rather than turning negative.
            const uint64_t count = capture_.Counter(info);
            *value = count > uint64_t{INT64_MAX} ? INT64_MAX : static_cast<int64_t>(count);
            return KvxErrorSuccess;
        };
        feature.intLimits = [](int64_t* min, int64_t* max, int64_t* increment) -> KvxError_t {
            *min = 0;
            *max = INT64_MAX;
            *increment = 1;
            return KvxErrorSuccess;
        };
        features.Add(std::move(feature));
    }
}

// Runs inside Open with control_ held. The lambdas stored here use camera_ without locking,
// because WithFeatures holds control_ around each use and Close discards them before it clears
// camera_.
void Camera::BuildStreamFeatures() {
    streamCounters_ = std::make_unique<FixedFeatures>(texts_);
    AddStreamCounters(*streamCounters_);
    // A node of the camera's own by the same name hides the counter on the camera's handle.
    cameraFeatures_ = std::make_unique<LayeredFeatures>(*genicam_, *streamCounters_);
    streamFeatures_ = std::make_unique<FixedFeatures>(texts_);
    FixedFeature streamId;
    streamId.name = "StreamID";
    streamId.description = "The stream's identifier.";
    // For a camera id "cam1" the value is "cam1-Stream0".
    streamId.readString = [this](std::string* value) -> KvxError_t {
        *value = id_ + "-Stream0";
        return KvxErrorSuccess;
    };
    streamFeatures_->Add(std::move(streamId));
    AddStreamCounters(*streamFeatures_);
    // Other cameras end here, with the stream's identifier and counters but no packet size
    // features.
    if (!arv_camera_is_gv_device(camera_)) return;

    // GigE Vision packet size: Aravis negotiates it with test packets.
    FixedFeature adjust;
    adjust.name = "GVSPAdjustPacketSize";
    adjust.type = KvxFeatureDataCommand;
    adjust.description = "Finds the largest stream packet size the network carries and sets it.";
    adjust.run = [this]() -> KvxError_t {
        ArvError error;
        arv_camera_gv_auto_packet_size(camera_, error.out());
        return error.status();
    };
    streamFeatures_->Add(std::move(adjust));

    FixedFeature packetSize;
    packetSize.name = "GVSPPacketSize";
    packetSize.type = KvxFeatureDataInt;
    packetSize.description = "The stream packet size in bytes.";
    packetSize.readInt = [this](int64_t* value) -> KvxError_t {
        ArvError error;
        const guint size = arv_camera_gv_get_packet_size(camera_, error.out());
        if (!error.failed()) *value = size;
        return error.status();
    };
    packetSize.writeInt = [this](int64_t value) -> KvxError_t {
        ArvError error;
        arv_camera_gv_set_packet_size(camera_, static_cast<gint>(value), error.out());
        return error.status();
    };
    // The limits come from the camera's own GevSCPSPacketSize node. The three outputs are written
    // only after both queries succeeded, so a failure leaves the caller's values alone.
    packetSize.intLimits = [this](int64_t* min, int64_t* max, int64_t* increment) -> KvxError_t {
        ArvError error;
        gint64 low = 0, high = 0;
        arv_camera_get_integer_bounds(camera_, "GevSCPSPacketSize", &low, &high, error.out());
        if (error.failed()) return error.status();
        const gint64 inc = arv_camera_get_integer_increment(camera_, "GevSCPSPacketSize", error.out());
        if (error.failed()) return error.status();
        *min = low;
        *max = high;
        *increment = inc;
        return KvxErrorSuccess;
    };
    streamFeatures_->Add(std::move(packetSize));
}

KvxError_t Camera::PayloadSize(uint32_t* size) {
    std::lock_guard<std::mutex> lock(control_);
    if (camera_ == nullptr) return KvxErrorBadHandle;
    // A lost camera fails here at once; asking it would wait out the protocol's retries with
    // control_ held.
    if (lost_) return KvxErrorIO;
    ArvError error;
    const guint payload = arv_camera_get_payload(camera_, error.out());
    if (error.failed()) return error.status();
    *size = payload;
    return KvxErrorSuccess;
}

KvxError_t Camera::MemoryRead(uint64_t address, uint32_t size, char* data) {
    std::lock_guard<std::mutex> lock(control_);
    if (camera_ == nullptr) return KvxErrorBadHandle;
    if (lost_) return KvxErrorIO;
    ArvError error;
    arv_device_read_memory(arv_camera_get_device(camera_), address, size, data, error.out());
    return error.status();
}

KvxError_t Camera::MemoryWrite(uint64_t address, uint32_t size, const char* data) {
    std::lock_guard<std::mutex> lock(control_);
    if (camera_ == nullptr) return KvxErrorBadHandle;
    if (lost_) return KvxErrorIO;
    ArvError error;
    // The const is cast away only to fit the parameter type of Aravis's function.
    arv_device_write_memory(arv_camera_get_device(camera_), address, size, const_cast<char*>(data), error.out());
    return error.status();
}

// GenICam's transport-layer lock keeps the camera from changing what the stream depends on
// (the payload size) while frames flow; cameras without it simply lack the feature.
void Camera::LockTransportParameters(bool locked) {
    // Best effort: the result of the write is dropped, so a camera that refuses it can still
    // stream. Callers hold control_; without a node map nothing happens.
    if (genicam_ && genicam_->Has("TLParamsLocked")) genicam_->IntSet("TLParamsLocked", locked ? 1 : 0);
}

KvxError_t Camera::CaptureStart() {
    std::lock_guard<std::mutex> lock(control_);
    if (camera_ == nullptr) return KvxErrorBadHandle;
    if (lost_) return KvxErrorIO;
    // Locked before the stream starts, so the payload size cannot change between the capture's
    // setup and its first frame.
    LockTransportParameters(true);
    const KvxError_t status = capture_.Start(camera_);
    // A failed start undoes the lock. KvxErrorAlready does not, because the capture already
    // running still depends on it.
    if (status != KvxErrorSuccess && status != KvxErrorAlready) LockTransportParameters(false);
    return status;
}

KvxError_t Camera::CaptureEnd() {
    if (!IsOpen()) return KvxErrorBadHandle;
    // Runs without control_, as in Close, so that a frame callback reading features can finish.
    const KvxError_t status = capture_.End(lost_);
    if (status != KvxErrorSuccess) return status;
    std::lock_guard<std::mutex> lock(control_);
    // A lost camera is not written to. If another thread closed the camera since capture ended,
    // the node map is gone and the call does nothing.
    if (!lost_) LockTransportParameters(false);
    return KvxErrorSuccess;
}

// Attaches a delivered frame's buffer to the node map, runs the callback and detaches it again.
// DeliveredBuffer's result carries a reference that is dropped at the end on success and failure
// alike.
KvxError_t Camera::ChunkAccess(const KvxFrame_t* frame, KvxChunkAccessCallback callback, void* context) {
    ArvBuffer* buffer = capture_.DeliveredBuffer(frame);
    if (buffer == nullptr) return KvxErrorInvalidCall;  // not delivered, or queued again
    KvxError_t status = KvxErrorSuccess;
    {
        // Held only for the checks and the attachment. Keeping it during the callback would
        // deadlock, since WithFeatures locks the same mutex.
        std::lock_guard<std::mutex> lock(control_);
        if (camera_ == nullptr)
            status = KvxErrorBadHandle;
        else if (!arv_buffer_has_chunks(buffer))
            status = KvxErrorNoChunkData;
        else if (chunkActive_)
            status = KvxErrorBusy;  // one chunk access per camera at a time
        if (status == KvxErrorSuccess) {
            arv_gc_set_buffer(arv_device_get_genicam(arv_camera_get_device(camera_)), buffer);
            chunkActive_ = true;
        }
    }
    if (status == KvxErrorSuccess) {
        // The callback reads the chunk features through the chunk handle, which takes the lock.
        try {
            status = callback(ChunkHandle(), context);
        } catch (...) {
            // An exception from the callback becomes a status, so the buffer is still detached and
            // released below.
            status = KvxErrorUserCallbackException;
        }
        std::lock_guard<std::mutex> lock(control_);
        // The camera may have been closed during the callback, in which case there is no node map
        // left to detach from.
        if (camera_ != nullptr) arv_gc_set_buffer(arv_device_get_genicam(arv_camera_get_device(camera_)), nullptr);
        chunkActive_ = false;
    }
    g_object_unref(buffer);
    return status;
}

}  // namespace kvxarv
