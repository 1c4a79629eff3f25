// sim_capture.cpp - a camera's frames announced, queued, filled and handed to the frame callback.
#include "sim/capture/sim_capture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scene/scene.h"
#include "sdk/kvx_pixel_format.h"
#include "sim/capture/sim_worker.h"
#include "sim/model/sim_sdk.h"
#include "sim/model/sim_timing.h"

namespace kvxsim {

namespace {

// One trigger as the camera's features set it, for one selector entry.
struct Trigger {
    // Stays off unless ReadTrigger gets as far as reading the mode, so each of its early returns
    // means "no such trigger".
    bool on = false;
    std::string source;
    // Kept when the camera has no "TriggerActivation" feature, in which case a line fires its
    // trigger on the rising edge.
    std::string activation = "RisingEdge";
};

// A failed read or a null value gives a fallback text instead of an error, so callers can compare
// the result directly with an entry's name.
std::string EnumValue(const FeatureSet& features, const char* name) {
    const char* value = nullptr;
    return features.EnumGet(name, &value) == KvxErrorSuccess && value ? value : "";
}

// The trigger of one selector entry. "TriggerMode", "TriggerSource" and "TriggerActivation" are
// read with "TriggerSelector" on that entry, then the selector is put back. A camera without a
// selector has only the FrameStart trigger.
Trigger ReadTrigger(FeatureSet& features, const char* selector) {
    Trigger trigger;
    if (!features.Find("TriggerMode")) return trigger;
    const std::string selected = EnumValue(features, "TriggerSelector");
    const bool hasSelector = features.Find("TriggerSelector") != nullptr;
    if (!hasSelector && std::strcmp(selector, "FrameStart") != 0) return trigger;
    // The selector is written only when it stands on another entry; the old entry is held as a
    // copy because it is needed again for the restore below.
    const bool reselect = hasSelector && selected != selector;
    if (reselect && features.EnumSet("TriggerSelector", selector) != KvxErrorSuccess) return trigger;
    trigger.on = EnumValue(features, "TriggerMode") == "On";
    trigger.source = EnumValue(features, "TriggerSource");
    if (features.Find("TriggerActivation")) trigger.activation = EnumValue(features, "TriggerActivation");
    // The entry chosen by the host must survive this read: a later "TriggerSoftware" looks at the
    // selector to decide which trigger it fires.
    if (reselect) features.EnumSet("TriggerSelector", selected.c_str());
    return trigger;
}

// Levels are treated as the edge that begins them: "LevelLow" with a falling line gives true, with
// a rising line false. An activation not named here acts as a rising edge.
bool EdgeMatches(const std::string& activation, bool rising) {
    if (activation == "AnyEdge") return true;
    if (activation == "FallingEdge" || activation == "LevelLow") return !rising;
    return rising;  // "RisingEdge", "LevelHigh"
}

int64_t IntValue(const FeatureSet& features, const char* name) {
    int64_t value = 0;
    features.IntGet(name, &value);
    return value;
}

// Returns 0 when there is no usable enum feature. The scene has no format with code 0, so such a
// camera's images get the byte pattern.
uint32_t PixelFormatCode(const FeatureSet& features) {
    const Feature* format = features.Find("PixelFormat");
    if (format == nullptr || format->def.kind != FeatureKind::Enum || format->def.entries.empty()) return 0;
    return static_cast<uint32_t>(format->def.entries[format->def.enumCurrent].value);
}

// Rounds up once for the whole image, not for each row: 3 x 3 pixels at 12 bits are 108 bits, so
// 14 bytes. A format whose bit count comes back as 0 is sized at 8 bits a pixel.
uint64_t ImageBytes(uint64_t width, uint64_t height, uint32_t pixelFormat) {
    const uint32_t bits = KvxPixelFormatBits(pixelFormat);
    return (width * height * (bits == 0 ? 8 : bits) + 7) / 8;
}

}  // namespace

using Clock = std::chrono::steady_clock;

// A frame taken from the queue, with everything needed to fill it outside the lock.
struct Capture::Delivery {
    KvxHandle_t camera = nullptr;
    KvxHandle_t stream = nullptr;
    // A copy of the queue entry, already removed from the queue, so a flush or revoke that follows
    // does not stop this delivery.
    QueuedFrame queued = {};
    KvxError_t status = KvxErrorSuccess;
    uint64_t frameId = 0, timestamp = 0, imageBytes = 0;
    uint32_t width = 0, height = 0, pixelFormat = 0, offsetX = 0, offsetY = 0, chunkBytes = 0;
    ImageContent image = ImageContent::Scene;
};

// The camera's own "PayloadSize" feature wins; without it the size is computed from width, height
// and pixel format plus the chunk bytes. The output is written only on success.
KvxError_t PayloadSize(Camera& camera, uint32_t* payloadSize) {
    if (payloadSize == nullptr) return KvxErrorBadParameter;
    const FeatureSet& features = camera.Features(HandleKind::Camera);
    int64_t size = 0;
    if (features.IntGet("PayloadSize", &size) != KvxErrorSuccess) {
        int64_t width = 0, height = 0;
        // The ranges are checked before the casts to unsigned, where a negative size would turn
        // into a huge one.
        if (features.IntGet("Width", &width) != KvxErrorSuccess ||
            features.IntGet("Height", &height) != KvxErrorSuccess || width < 0 || height < 0 || width > UINT32_MAX ||
            height > UINT32_MAX) {
            return KvxErrorNotAvailable;
        }
        const uint64_t bytes =
            ImageBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(height), PixelFormatCode(features)) +
            camera.Definition().capture.chunkBytes;
        if (bytes > UINT32_MAX) return KvxErrorInvalidValue;
        size = static_cast<int64_t>(bytes);
    }
    if (size < 0 || size > static_cast<int64_t>(UINT32_MAX)) return KvxErrorInvalidValue;
    *payloadSize = static_cast<uint32_t>(size);
    return KvxErrorSuccess;
}

// ClosedLocked moves each camera's generation on, so an item still waiting in a worker finds
// itself stale and makes no frame.
void EndSession() {
    // Every camera's delivery thread ends before the session does (each one joined, at most a
    // few seconds): no thread of the session is left to end while the process goes on or ends.
    Sdk::Get().Shutdown([](Camera& camera) { Capture::Of(camera).ClosedLocked(); }, [] { Worker::StopAll(); });
}

// Creates the camera's capture state on first use. The test and the creation take no lock here, so
// calls for the same camera must not overlap.
Capture& Capture::Of(Camera& camera) {
    if (camera.capture == nullptr) camera.capture = new Capture(camera);
    return *camera.capture;
}

// Frames are known by the address of the caller's struct, which is stored and not copied, so the
// struct has to stay in place until it is revoked.
KvxError_t Capture::AnnounceLocked(const KvxFrame_t* frame, uint32_t sizeofFrame) {
    if (sizeofFrame != kKvxFrameSize) return KvxErrorStructSize;
    if (frame == nullptr || frame->buffer == nullptr || frame->bufferSize == 0) return KvxErrorBadParameter;
    // Announcing an announced frame again is accepted and changes nothing.
    if (std::find(announced_.begin(), announced_.end(), frame) == announced_.end()) announced_.push_back(frame);
    RelockLocked();
    return KvxErrorSuccess;
}

// Works out the payload lock afresh from the current state, so it has to run after every change to
// acquiring_ or announced_.
void Capture::RelockLocked() {
    const bool announcedLock = camera_.Definition().lockedWhileAnnounced && !announced_.empty();
    camera_.Features(HandleKind::Camera).LockPayload(acquiring_ || announcedLock);
}

// Takes the frame out of both lists, so no later delivery can pick its buffer. A frame already
// taken by TakeFrameLocked is in neither step's reach; WaitUntilIdle is the call that waits for
// its callback.
KvxError_t Capture::RevokeLocked(const KvxFrame_t* frame) {
    auto it = std::find(announced_.begin(), announced_.end(), frame);
    if (it == announced_.end()) return KvxErrorBadParameter;
    announced_.erase(it);
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [frame](const QueuedFrame& queued) { return queued.frame == frame; }),
                 queue_.end());
    RelockLocked();
    return KvxErrorSuccess;
}

KvxError_t Capture::RevokeAllLocked() {
    announced_.clear();
    queue_.clear();
    RelockLocked();
    return KvxErrorSuccess;
}

KvxError_t Capture::StartLocked() {
    engineRunning_ = true;
    return KvxErrorSuccess;
}

// The queue is kept. Until the engine starts again TakeFrameLocked treats the camera as having no
// buffer, so timed and triggered frames count as lost.
KvxError_t Capture::EndLocked() {
    engineRunning_ = false;
    return KvxErrorSuccess;
}

KvxError_t Capture::QueueLocked(const KvxFrame_t* frame, KvxFrameCallback callback) {
    if (frame == nullptr || callback == nullptr) return KvxErrorBadParameter;
    if (std::find(announced_.begin(), announced_.end(), frame) == announced_.end()) return KvxErrorInvalidValue;
    if (!engineRunning_) return KvxErrorInvalidCall;
    // A frame may wait in the queue only once. During its own callback it is no longer queued, so
    // the callback can queue it again.
    for (const QueuedFrame& queued : queue_)
        if (queued.frame == frame) return KvxErrorInvalidCall;
    queue_.push_back({const_cast<KvxFrame_t*>(frame), callback});
    // Free running as fast as buffers come back: every buffer queued is filled at once.
    if (acquisitionArmed_ && freeRun_ && TimingOf(camera_).perBuffer) {
        // The item carries the handle and generation, not a pointer to this object: when it runs,
        // the camera may have been closed or the acquisition restarted, and Produce checks for
        // both.
        const KvxHandle_t handle = camera_.Handle(HandleKind::Camera);
        const uint64_t generation = generation_;
        PostLocked({}, [handle, generation] { Produce(handle, generation, false); });
    }
    return KvxErrorSuccess;
}

KvxError_t Capture::FlushLocked() {
    queue_.clear();
    return KvxErrorSuccess;
}

void Capture::PostLocked(std::chrono::nanoseconds delay, std::function<void()> item) {
    if (worker_ == nullptr) {
        // Made with the camera's first frame work, never at process end, where every lock taken
        // here may have been left held.
        Worker* created = Worker::Create();
        // OnDeliveryThread and StopDelivery read worker_ under idleMutex_ alone, so the write
        // needs that mutex too.
        std::lock_guard<std::mutex> lock(idleMutex_);
        worker_ = created;
    }
    if (!worker_->Start()) return;  // no thread: the frame is not made
    // The cast drops fractions of a microsecond, so an item may be asked for slightly early; Tick
    // counts a time before its due time as not late.
    worker_->PostAfter(std::chrono::duration_cast<std::chrono::microseconds>(delay), std::move(item));
}

// Starts one of two schemes: a chain of Tick items, each posting the next, or one Produce for each
// buffer already queued, with QueueLocked adding one for each buffer that follows.
void Capture::BeginFreeRunLocked() {
    const KvxHandle_t handle = camera_.Handle(HandleKind::Camera);
    const uint64_t generation = generation_;
    const FrameTiming timing = TimingOf(camera_);
    if (!timing.perBuffer) {
        // The first frame comes one full period after the start. The due time travels with the
        // item so that later ticks are reckoned from it and delays do not add up.
        const Clock::time_point due = Clock::now() + timing.period;
        PostLocked(timing.period, [handle, generation, due] { Tick(handle, generation, due); });
        return;
    }
    for (size_t i = 0; i < queue_.size(); ++i)
        PostLocked({}, [handle, generation] { Produce(handle, generation, false); });
}

void Capture::FireLocked(bool acquisitionTrigger) {
    if (!acquiring_) return;
    if (acquisitionTrigger) {
        // A second acquisition trigger is ignored; in free run it would otherwise start a second
        // chain of ticks beside the first.
        if (acquisitionArmed_) return;
        acquisitionArmed_ = true;
        if (freeRun_) BeginFreeRunLocked();
        return;
    }
    // Frame triggers count only once the acquisition is armed, and have no effect in free run.
    if (!acquisitionArmed_ || freeRun_) return;
    const KvxHandle_t handle = camera_.Handle(HandleKind::Camera);
    const uint64_t generation = generation_;
    // The frame is read out once its exposure has passed.
    PostLocked(TimingOf(camera_).triggerDelay, [handle, generation] { Produce(handle, generation, true); });
}

// Reacts to a command the camera has run. True comes back only from an "AcquisitionStart" that
// took effect on a camera defined to return after its first frame, the case AwaitFirstFrame
// serves.
bool Capture::CommandRanLocked(const char* name) {
    FeatureSet& features = camera_.Features(HandleKind::Camera);
    if (std::strcmp(name, "AcquisitionStart") == 0) {
        if (acquiring_) return false;
        acquiring_ = true;
        RelockLocked();
        // Items posted for an earlier acquisition carry the old number and drop out when they run.
        ++generation_;
        // Fixed for the whole acquisition: switching the FrameStart trigger on or off takes effect
        // at the next start.
        freeRun_ = !ReadTrigger(features, "FrameStart").on;
        acquisitionArmed_ = false;
        {
            // The mark AwaitFirstFrame compares with, taken before arming can post any frame work.
            std::lock_guard<std::mutex> lock(idleMutex_);
            callbacksAtStart_ = counters_.delivered + counters_.incomplete;
        }
        // Without an acquisition trigger the camera arms at once. This has to follow the new
        // generation and freeRun_, because FireLocked uses both when it posts the first items.
        if (!ReadTrigger(features, "AcquisitionStart").on) FireLocked(true);
        return camera_.Definition().capture.startReturnsAfterFrame;
    } else if (std::strcmp(name, "AcquisitionStop") == 0) {
        acquiring_ = false;
        acquisitionArmed_ = false;
        RelockLocked();
        // Ticks and exposures still pending become stale, while a frame already taken is still
        // delivered. Queued buffers stay queued for the next start.
        ++generation_;
    } else if (std::strcmp(name, "TriggerSoftware") == 0) {
        // A software trigger fires the selected trigger.
        const std::string selected =
            features.Find("TriggerSelector") ? EnumValue(features, "TriggerSelector") : std::string("FrameStart");
        if (selected != "AcquisitionStart" && selected != "FrameStart") return false;
        const Trigger trigger = ReadTrigger(features, selected.c_str());
        if (trigger.on && trigger.source == "Software") FireLocked(selected == "AcquisitionStart");
    }
    return false;
}

// Lets the waiting calls detect that they were made from inside a frame callback, where they would
// wait for their own thread.
bool Capture::OnDeliveryThread() {
    Worker* worker;
    {
        std::lock_guard<std::mutex> lock(idleMutex_);
        worker = worker_;
    }
    return worker != nullptr && worker->OnItsThread();
}

void Capture::AwaitFirstFrame() {
    if (platform::ProcessIsTerminating() || OnDeliveryThread()) return;
    std::unique_lock<std::mutex> lock(idleMutex_);
    // An incomplete frame ends the wait as well, but a lost one does not, since it has no
    // callback. On timeout the call simply returns.
    idle_.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs),
                   [&] { return counters_.delivered + counters_.incomplete > callbacksAtStart_; });
}

void Capture::ClosedLocked() {
    announced_.clear();
    queue_.clear();
    engineRunning_ = false;
    acquiring_ = false;
    acquisitionArmed_ = false;
    RelockLocked();
    ++generation_;
}

void Capture::StopDelivery() {
    // At process end the system has stopped the delivery thread, perhaps while it held the lock below.
    if (platform::ProcessIsTerminating()) return;
    // The pointer is copied out so that Stop runs with idleMutex_ released; a delivery in progress
    // needs that mutex to finish its count.
    Worker* worker;
    {
        std::lock_guard<std::mutex> lock(idleMutex_);
        worker = worker_;
    }
    if (worker != nullptr) worker->Stop();
}

// Returns how many triggers matched the edge, even if FireLocked then ignored one.
// AcquisitionStart goes first, so when both triggers listen to the same line, one edge arms the
// camera and also exposes a frame, and the result is 2.
int32_t Capture::LineEdgeLocked(const char* line, bool rising) {
    FeatureSet& features = camera_.Features(HandleKind::Camera);
    int32_t fired = 0;
    for (const char* selector : {"AcquisitionStart", "FrameStart"}) {
        const Trigger trigger = ReadTrigger(features, selector);
        if (!trigger.on || trigger.source != line || !EdgeMatches(trigger.activation, rising)) continue;
        FireLocked(std::strcmp(selector, "AcquisitionStart") == 0);
        ++fired;
    }
    return fired;
}

KvxSimFrameCounters Capture::CountersLocked() {
    // Deliver updates the counters holding only this mutex, so the caller's lock alone would not
    // give a consistent copy.
    std::lock_guard<std::mutex> lock(idleMutex_);
    return counters_;
}

KvxSimCaptureState Capture::CaptureStateLocked() const {
    return {static_cast<uint32_t>(announced_.size()), static_cast<uint32_t>(queue_.size()), engineRunning_ ? 1 : 0,
            acquiring_ ? 1 : 0};
}

// Accounts for one frame and, if a buffer is free, moves it from the queue into `delivery`. True
// obliges the caller to run Deliver, which lowers inCallback_ again. `countLoss` separates
// sensor-paced and triggered frames, lost without a buffer, from those made only when a buffer is
// there.
bool Capture::TakeFrameLocked(bool countLoss, Delivery& delivery) {
    const bool buffer = engineRunning_ && !queue_.empty();
    if (!buffer && !countLoss) return false;  // as fast as it can: no buffer, no frame
    const CaptureDef& def = camera_.Definition().capture;
    const FrameTiming timing = TimingOf(camera_);
    // Number and timestamp are used up even if the frame is lost below, so the host sees a gap in
    // the frame IDs.
    const uint64_t frameId = nextFrameId_++;
    const uint64_t timestamp = nextTimestamp_;
    // With a period of 40 ms the timestamp moves by 40,000,000 ns a frame; without a fixed pace it
    // moves by a nominal 1,000,000.
    nextTimestamp_ += timing.perBuffer ? 1000000u : static_cast<uint64_t>(timing.period.count());
    std::lock_guard<std::mutex> lock(idleMutex_);
    ++counters_.produced;
    if (!buffer) {
        ++counters_.lost;
        ++counters_.lostNoBuffer;
        return false;
    }
    const FeatureSet& features = camera_.Features(HandleKind::Camera);
    delivery.camera = camera_.Handle(HandleKind::Camera);
    // A camera without a stream still names one in its callbacks.
    delivery.stream = camera_.HasStream() ? camera_.Handle(HandleKind::Stream) : delivery.camera;
    delivery.queued = queue_.front();
    queue_.pop_front();
    delivery.frameId = frameId;
    delivery.timestamp = timestamp;
    // The geometry is read when the frame is taken, so Deliver can fill the buffer without going
    // back to the features.
    delivery.width = static_cast<uint32_t>(IntValue(features, "Width"));
    delivery.height = static_cast<uint32_t>(IntValue(features, "Height"));
    delivery.offsetX = static_cast<uint32_t>(IntValue(features, "OffsetX"));
    delivery.offsetY = static_cast<uint32_t>(IntValue(features, "OffsetY"));
    delivery.pixelFormat = PixelFormatCode(features);
    delivery.imageBytes = ImageBytes(delivery.width, delivery.height, delivery.pixelFormat);
    delivery.chunkBytes = def.chunkBytes;
    delivery.image = def.image;
    // `produced` already includes this frame and also the lost ones. With incompleteEvery at 10,
    // frames 10 and 20 are incomplete; if frame 10 was lost, the next one is frame 20.
    const bool incomplete = def.incompleteEvery != 0 && counters_.produced % def.incompleteEvery == 0;
    // A buffer too small for the payload (its size changed since it was announced) is filled as far as it goes.
    const bool truncated = delivery.imageBytes + def.chunkBytes > delivery.queued.frame->bufferSize;
    delivery.status = incomplete || truncated ? KvxErrorIncomplete : KvxErrorSuccess;
    // Raised under the mutex before any filling starts, so WaitUntilIdle covers the buffer writes
    // as well as the callback.
    ++inCallback_;
    return true;
}

// Runs without the camera's lock, so the callback may call back into the SDK, for example to queue
// the frame again.
void Capture::Deliver(Delivery& delivery) {
    KvxFrame_t* frame = delivery.queued.frame;
    auto* bytes = static_cast<uint8_t*>(frame->buffer);
    const uint64_t size = frame->bufferSize;
    const uint64_t image = std::min(delivery.imageBytes, size);
    if (delivery.image == ImageContent::Pattern)
        scene::FillPattern(bytes, image, delivery.frameId);
    else
        scene::Fill(bytes, image,
                    scene::Frame{delivery.width, delivery.height, delivery.pixelFormat, delivery.frameId});
    // `image` is at most `size`, so the subtraction cannot wrap. With a 1000-byte buffer, 900
    // image bytes and 200 chunk bytes, the image is whole and the chunk is cut to 100.
    const uint64_t chunk = std::min<uint64_t>(delivery.chunkBytes, size - image);
    if (chunk > 0) std::memset(bytes + image, kChunkFill, static_cast<size_t>(chunk));
    frame->receiveStatus = delivery.status;
    frame->frameID = delivery.frameId;
    frame->timestamp = delivery.timestamp;
    frame->imageData = frame->buffer;
    frame->pixelFormat = delivery.pixelFormat;
    frame->width = delivery.width;
    frame->height = delivery.height;
    frame->offsetX = delivery.offsetX;
    frame->offsetY = delivery.offsetY;
    frame->imageSize = static_cast<uint32_t>(image);
    frame->chunkSize = static_cast<uint32_t>(chunk);
    frame->payloadType = 1;
    const auto called = std::chrono::steady_clock::now();
    // From here on the frame belongs to the host again, which may have requeued it, so the code
    // below reads only `delivery`.
    delivery.queued.callback(delivery.camera, delivery.stream, frame);
    const auto returned = std::chrono::steady_clock::now();
    // Counted once the callback returned, so that a test that sees the count sees its effects.
    std::lock_guard<std::mutex> lock(idleMutex_);
    ++(delivery.status == KvxErrorSuccess ? counters_.delivered : counters_.incomplete);
    counters_.callbackNanoseconds +=
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(returned - called).count());
    --inCallback_;
    idle_.notify_all();
}

// Makes one frame as a worker item. If the camera is no longer open, or its generation or arming
// has changed, nothing is made and nothing is counted.
void Capture::Produce(KvxHandle_t camera, uint64_t generation, bool countLoss) {
    Delivery delivery;
    Capture* taken = nullptr;
    Sdk::Get().WithOpenCamera(camera, [&](Camera& found) -> KvxError_t {
        Capture& capture = Of(found);
        if (capture.generation_ == generation && capture.acquisitionArmed_ &&
            capture.TakeFrameLocked(countLoss, delivery))
            taken = &capture;
        return KvxErrorSuccess;
    });
    // Delivered only after WithOpenCamera has returned, so a slow callback does not hold up other
    // calls on the camera.
    if (taken != nullptr) taken->Deliver(delivery);
}

// Moves the numbering past frames that were never made, just as if each had been taken and lost,
// and books them as late, apart from those lost for want of a buffer.
void Capture::SkipLateLocked(uint64_t frames, std::chrono::nanoseconds period) {
    if (frames == 0) return;
    nextFrameId_ += frames;
    nextTimestamp_ += frames * static_cast<uint64_t>(period.count());
    std::lock_guard<std::mutex> lock(idleMutex_);
    counters_.produced += frames;
    counters_.lost += frames;
    counters_.lostLate += frames;
}

void Capture::Tick(KvxHandle_t camera, uint64_t generation, Clock::time_point due) {
    Delivery delivery;
    Capture* taken = nullptr;
    Sdk::Get().WithOpenCamera(camera, [&](Camera& found) -> KvxError_t {
        Capture& capture = Of(found);
        if (capture.generation_ != generation || !capture.acquisitionArmed_) return KvxErrorSuccess;
        // The sensor keeps its pace whatever the delivery thread does: due times follow each other
        // by the period. Of the frames whose time has come, the newest is made now; those it
        // overtook are lost, late.
        const std::chrono::nanoseconds period = std::max(TimingOf(found).period, std::chrono::nanoseconds(1));
        const Clock::time_point now = Clock::now();
        // With a 10 ms period, a due time of 100 ms and the clock at 135 ms, `late` is 3: the
        // frames of 100, 110 and 120 are lost, the one of 130 is made now, and the next is due at
        // 140.
        const uint64_t late = now > due ? static_cast<uint64_t>((now - due) / period) : 0;
        // Skipping comes before taking, so the frame made now gets the number and timestamp that
        // follow the lost ones.
        capture.SkipLateLocked(late, period);
        if (capture.TakeFrameLocked(true, delivery)) taken = &capture;
        const Clock::time_point next = due + period * static_cast<int64_t>(late + 1);
        // Posted before the delivery below, so the time spent in the callback shows up as lateness
        // at the next tick and does not shift the schedule.
        capture.PostLocked(next - now, [camera, generation, next] { Tick(camera, generation, next); });
        return KvxErrorSuccess;
    });
    if (taken != nullptr) taken->Deliver(delivery);
}

// Waits until no taken frame is still being filled or in its callback, and gives up after
// kIdleWaitMs. It does not stop new frames from being taken.
void Capture::WaitUntilIdle() {
    if (platform::ProcessIsTerminating() || OnDeliveryThread()) return;
    std::unique_lock<std::mutex> lock(idleMutex_);
    idle_.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs), [&] { return inCallback_ == 0; });
}

}  // namespace kvxsim
