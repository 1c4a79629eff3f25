// capture.cpp - frames, the Aravis stream and the delivery thread of one camera.
#include "aravis/capture.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "aravis/arv_status.h"
#include "aravis/background_release.h"

namespace kvxarv {

namespace {

// How long the delivery thread waits for a buffer before it looks at its stop flag again: the
// longest an end of capture waits for it.
constexpr guint64 kPopTimeoutUs = 20000;

// Only a buffer Aravis completed has parts whose image properties it can answer; asking them of
// any other buffer makes Aravis print a critical message for every frame.
bool CarriesImage(ArvBuffer* buffer) {
    if (arv_buffer_get_status(buffer) != ARV_BUFFER_STATUS_SUCCESS || arv_buffer_get_n_parts(buffer) == 0) return false;
    switch (arv_buffer_get_payload_type(buffer)) {
        case ARV_BUFFER_PAYLOAD_TYPE_IMAGE:
        case ARV_BUFFER_PAYLOAD_TYPE_EXTENDED_CHUNK_DATA: return true;
        case ARV_BUFFER_PAYLOAD_TYPE_MULTIPART:  // the image functions read the first part
            return arv_buffer_get_part_data_type(buffer, 0) == ARV_BUFFER_PART_DATA_TYPE_2D_IMAGE;
        default: return false;
    }
}

// The bytes of the first chunk of a GigE Vision chunk payload, the image: each chunk is followed
// by its tag (ID and length, big-endian), so the tags are walked back from the end to the chunk
// that starts the payload. 0 when the tags do not lead there.
size_t FirstChunkBytes(const uint8_t* data, size_t received) {
    size_t end = received;
    for (int chunks = 0; chunks < 256 && end >= 8; ++chunks) {
        const uint8_t* tag = data + end - 8;
        const size_t length = static_cast<size_t>(tag[4]) << 24 | static_cast<size_t>(tag[5]) << 16 |
                              static_cast<size_t>(tag[6]) << 8 | tag[7];
        if (length > end - 8) return 0;
        const size_t start = end - 8 - length;
        if (start == 0) return length;
        end = start;
    }
    return 0;
}

void FillImage(KvxFrame_t* record, ArvBuffer* buffer, size_t received) {
    size_t imageSize = 0;
    arv_buffer_get_image_data(buffer, &imageSize);
    // Aravis takes a chunk payload whole for its image; the image is its first chunk.
    if (arv_buffer_has_chunks(buffer)) {
        const auto* data = static_cast<const uint8_t*>(arv_buffer_get_data(buffer, nullptr));
        const size_t firstChunk = data != nullptr ? FirstChunkBytes(data, received) : 0;
        if (firstChunk != 0 && firstChunk < imageSize) imageSize = firstChunk;
    }
    gint x = 0, y = 0, width = 0, height = 0;
    arv_buffer_get_image_region(buffer, &x, &y, &width, &height);
    record->pixelFormat = arv_buffer_get_image_pixel_format(buffer);
    record->width = static_cast<uint32_t>(width);
    record->height = static_cast<uint32_t>(height);
    record->offsetX = static_cast<uint32_t>(x);
    record->offsetY = static_cast<uint32_t>(y);
    record->imageSize = static_cast<uint32_t>(imageSize);
    record->chunkSize =
        arv_buffer_has_chunks(buffer) && received > imageSize ? static_cast<uint32_t>(received - imageSize) : 0;
}

// An incomplete frame carries its status, number and time, and no image.
void FillRecord(KvxFrame_t* record, ArvBuffer* buffer) {
    record->receiveStatus = ReceiveStatusOf(arv_buffer_get_status(buffer));
    record->frameID = arv_buffer_get_frame_id(buffer);
    record->timestamp = arv_buffer_get_timestamp(buffer);
    record->imageData = record->buffer;
    record->receiveFlags = 0;
    record->payloadType = static_cast<uint32_t>(arv_buffer_get_payload_type(buffer));
    record->pixelFormat = 0;
    record->width = record->height = record->offsetX = record->offsetY = 0;
    record->imageSize = record->chunkSize = 0;
    size_t received = 0;
    arv_buffer_get_data(buffer, &received);
    if (CarriesImage(buffer)) FillImage(record, buffer, received);
}

}  // namespace

KvxError_t ReceiveStatusOf(ArvBufferStatus status) {
    return status == ARV_BUFFER_STATUS_SUCCESS ? KvxErrorSuccess : KvxErrorIncomplete;
}

Capture::~Capture() {
    End();
    RevokeAll();
}

Capture::Frame* Capture::Find(const KvxFrame_t* frame) {
    for (auto& f : frames_)
        if (f->record == frame) return f.get();
    return nullptr;
}

Capture::Frame* Capture::FindByBuffer(const ArvBuffer* buffer) {
    for (auto& f : frames_)
        if (f->buffer == buffer) return f.get();
    return nullptr;
}

void Capture::Wrap(Frame& frame) {
    KvxFrame_t* record = frame.record;
    if (frame.buffer != nullptr && frame.wrapped == record->buffer && frame.wrappedSize == record->bufferSize) return;
    if (frame.buffer != nullptr) g_object_unref(frame.buffer);
    // Aravis fills the caller's memory directly: no copy on the way to the callback.
    frame.buffer = arv_buffer_new(record->bufferSize, record->buffer);
    frame.wrapped = record->buffer;
    frame.wrappedSize = record->bufferSize;
}

void Capture::Push(Frame& frame) {
    g_object_ref(frame.buffer);  // the stream's reference, dropped when it hands the buffer back
    arv_stream_push_buffer(stream_, frame.buffer);
    frame.state = State::InStream;
}

// Empties both queues of the running stream; only this object's references remain.
void Capture::DropStreamBuffers() {
    arv_stream_stop_thread(stream_, TRUE);
    arv_stream_start_thread(stream_);
}

void Capture::Forget(std::vector<std::unique_ptr<Frame>>::iterator it) {
    if ((*it)->buffer != nullptr) g_object_unref((*it)->buffer);
    frames_.erase(it);
}

KvxError_t Capture::Announce(const KvxFrame_t* frame) {
    if (frame == nullptr || frame->buffer == nullptr || frame->bufferSize == 0) return KvxErrorBadParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    Frame* known = Find(frame);
    if (known != nullptr) {
        // Announcing again is harmless while the frame is the caller's; it takes a new buffer.
        if (known->state == State::Queued || known->state == State::InStream) return KvxErrorAlready;
        Wrap(*known);
        return KvxErrorSuccess;
    }
    auto added = std::make_unique<Frame>();
    added->record = const_cast<KvxFrame_t*>(frame);
    Wrap(*added);
    frames_.push_back(std::move(added));
    return KvxErrorSuccess;
}

KvxError_t Capture::Revoke(const KvxFrame_t* frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(frames_.begin(), frames_.end(), [&](const auto& f) { return f->record == frame; });
    if (it == frames_.end()) return KvxErrorBadParameter;
    // Aravis cannot take one buffer back from a running stream.
    if ((*it)->state == State::InStream) return KvxErrorBusy;
    Forget(it);
    waited_.notify_all();
    return KvxErrorSuccess;
}

KvxError_t Capture::RevokeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool inStream =
        std::any_of(frames_.begin(), frames_.end(), [](const auto& f) { return f->state == State::InStream; });
    if (inStream && ending_) return KvxErrorBusy;
    if (inStream) DropStreamBuffers();
    while (!frames_.empty()) Forget(frames_.end() - 1);
    waited_.notify_all();
    return KvxErrorSuccess;
}

KvxError_t Capture::Queue(const KvxFrame_t* frame, KvxFrameCallback callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    Frame* f = Find(frame);
    if (f == nullptr) return KvxErrorBadParameter;
    if (f->state == State::Queued || f->state == State::InStream) return KvxErrorAlready;
    if (f->record->buffer == nullptr || f->record->bufferSize == 0) return KvxErrorBadParameter;
    Wrap(*f);
    f->callback = callback;
    f->delivered = false;
    if (stream_ != nullptr && !ending_)
        Push(*f);
    else
        f->state = State::Queued;
    return KvxErrorSuccess;
}

KvxError_t Capture::Flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    bool inStream = false;
    for (auto& f : frames_) {
        if (f->state == State::InStream) inStream = true;
        if (f->state == State::Queued || f->state == State::InStream) f->state = State::Idle;
    }
    if (inStream && stream_ != nullptr && !ending_) DropStreamBuffers();
    waited_.notify_all();
    return KvxErrorSuccess;
}

KvxError_t Capture::Wait(const KvxFrame_t* frame, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    Frame* f = Find(frame);
    if (f == nullptr) return KvxErrorBadParameter;
    if (f->callback != nullptr) return KvxErrorInvalidCall;  // its frames go to the callback
    if (f->state == State::AwaitingWait) {
        f->state = State::Delivered;
        return KvxErrorSuccess;
    }
    if (f->state != State::Queued && f->state != State::InStream) return KvxErrorInvalidCall;
    const bool settled = waited_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        Frame* now = Find(frame);
        return now == nullptr || (now->state != State::Queued && now->state != State::InStream);
    });
    if (!settled) return KvxErrorTimeout;
    f = Find(frame);
    if (f == nullptr || f->state != State::AwaitingWait) return KvxErrorNoData;  // revoked or flushed meanwhile
    f->state = State::Delivered;
    return KvxErrorSuccess;
}

KvxError_t Capture::Start(ArvCamera* camera) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ending_) return KvxErrorBusy;
    if (stream_ != nullptr) return KvxErrorAlready;
    ArvError error;
    ArvStream* stream = arv_camera_create_stream(camera, nullptr, nullptr, error.out());
    if (stream == nullptr) return error.failed() ? error.status() : KvxErrorResources;
    stream_ = stream;
    lastCounters_.clear();
    for (auto& f : frames_)
        if (f->state == State::Queued) Push(*f);
    stop_ = false;
    delivery_ = std::thread([this] { Deliver(); });
    deliveryId_ = delivery_.get_id();
    return KvxErrorSuccess;
}

KvxError_t Capture::End(bool cameraLost) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stream_ == nullptr) return KvxErrorSuccess;
    if (std::this_thread::get_id() == deliveryId_) return KvxErrorInvalidCall;
    if (ending_) return KvxErrorBusy;
    ending_ = true;
    stop_ = true;
    std::thread delivery = std::move(delivery_);
    // The delivery thread may be in a frame callback that queues a frame: it needs the lock.
    lock.unlock();
    delivery.join();
    lock.lock();
    for (auto& f : frames_)
        if (f->state == State::InStream) f->state = State::Queued;
    if (cameraLost) {
        KeepCounters();
        // The stream lets go of the caller's memory now; its goodbye to the camera waits elsewhere.
        DropStreamBuffers();
        ReleaseInBackground(stream_);
    } else {
        // The counters kept are those Aravis ends the stream with: its receiving thread stopped
        // first, which gives up the frames still open. Aravis's end of the stream stops that
        // thread once more and wants it running; a restart keeps the counters.
        arv_stream_stop_thread(stream_, FALSE);
        KeepCounters();
        arv_stream_start_thread(stream_);
        g_object_unref(stream_);  // stops its receiving thread and drops its buffer references
    }
    stream_ = nullptr;
    deliveryId_ = std::thread::id();
    ending_ = false;
    return KvxErrorSuccess;
}

void Capture::KeepCounters() {
    lastCounters_.clear();
    const guint count = arv_stream_get_n_infos(stream_);
    for (guint i = 0; i < count; ++i)
        if (arv_stream_get_info_type(stream_, i) == G_TYPE_UINT64)
            lastCounters_[arv_stream_get_info_name(stream_, i)] = arv_stream_get_info_uint64(stream_, i);
}

uint64_t Capture::Counter(const char* info) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stream_ != nullptr) return arv_stream_get_info_uint64_by_name(stream_, info);
    const auto kept = lastCounters_.find(info);
    return kept == lastCounters_.end() ? 0 : kept->second;
}

bool Capture::Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stream_ != nullptr && !ending_;
}

bool Capture::Knows(const KvxFrame_t* frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Find(frame) != nullptr;
}

ArvBuffer* Capture::DeliveredBuffer(const KvxFrame_t* frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    Frame* f = Find(frame);
    if (f == nullptr || !f->delivered || f->state == State::Queued || f->state == State::InStream) return nullptr;
    return static_cast<ArvBuffer*>(g_object_ref(f->buffer));
}

void Capture::Deliver() {
    // Named for whoever looks at the process's threads (top -H, perf); Aravis names its own.
    (void)pthread_setname_np(pthread_self(), "kvxarv-deliver");
    ArvStream* stream = stream_;  // set before this thread starts, cleared only after it ended
    while (!stop_) {
        ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, kPopTimeoutUs);
        if (buffer == nullptr) continue;
        KvxFrameCallback callback = nullptr;
        KvxFrame_t* record = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A frame flushed or revoked since the stream took it is not delivered.
            Frame* f = FindByBuffer(buffer);
            if (f != nullptr && f->state == State::InStream) {
                record = f->record;
                FillRecord(record, buffer);
                f->delivered = true;
                callback = f->callback;
                f->state = callback ? State::Delivered : State::AwaitingWait;
                if (!callback) waited_.notify_all();
            }
        }
        g_object_unref(buffer);  // the stream's reference
        if (callback == nullptr) continue;
        try {
            callback(cameraHandle_, streamHandle_, record);
        } catch (...) {
            // A callback that throws loses its frame, not the delivery thread.
        }
    }
}

}  // namespace kvxarv
