// sim_capture.cpp - frames announced, queued, filled and handed to the frame callback.
#include "sim/sim_capture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sdk/kvx_pixel_format.h"
#include "sim/sim_immortal.h"
#include "sim/sim_scene.h"
#include "sim/sim_sdk.h"
#include "sim/sim_timing.h"
#include "sim/sim_worker.h"

namespace kvxsim {

namespace {

// Pairs a queued frame with the callback given for that queueing, so the same frame may name
// another callback the next time it is queued. The frame is only pointed to, not owned.
struct QueuedFrame {
    KvxFrame_t* frame;
    KvxFrameCallback callback;
};

// One trigger as the camera's features set it, for one selector entry.
struct Trigger {
    // The default, off, is also what ReadTrigger answers for whatever a camera lacks, so a camera
    // without trigger features runs free.
    bool on = false;
    std::string source;
    // Stays in force when the camera has no "TriggerActivation" feature.
    std::string activation = "RisingEdge";
};

// A failed read and a null text both become "", which matches none of the names compared below.
// The result is a copy, so ReadTrigger can still put the old selector entry back after moving the
// selector.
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
    // Without a selector, asking for "AcquisitionStart" gives an off trigger, which lets
    // CommandRanLocked arm the acquisition at once.
    if (!hasSelector && std::strcmp(selector, "FrameStart") != 0) return trigger;
    const bool reselect = hasSelector && selected != selector;
    // A selector that refuses the entry counts as a trigger that is off.
    if (reselect && features.EnumSet("TriggerSelector", selector) != KvxErrorSuccess) return trigger;
    trigger.on = EnumValue(features, "TriggerMode") == "On";
    trigger.source = EnumValue(features, "TriggerSource");
    if (features.Find("TriggerActivation")) trigger.activation = EnumValue(features, "TriggerActivation");
    // Reading must leave no trace: "TriggerSoftware" fires whichever trigger the selector names,
    // so a selector left moved would redirect it.
    if (reselect) features.EnumSet("TriggerSelector", selected.c_str());
    return trigger;
}

// Levels are treated as edges: "LevelLow" matches the falling edge and "LevelHigh" the rising one.
// Any text not named here, the empty one included, acts as "RisingEdge".
bool EdgeMatches(const std::string& activation, bool rising) {
    if (activation == "AnyEdge") return true;
    if (activation == "FallingEdge" || activation == "LevelLow") return !rising;
    return rising;  // "RisingEdge", "LevelHigh"
}

// The value starts at 0, so a camera without "OffsetX", for example, reports an offset of 0.
int64_t IntValue(const FeatureSet& features, const char* name) {
    int64_t value = 0;
    features.IntGet(name, &value);
    return value;
}

// Reads the current entry straight from the feature table, without the access check of the
// getters. A missing, non-enum or empty feature gives 0.
uint32_t PixelFormatCode(const FeatureSet& features) {
    const Feature* format = features.Find("PixelFormat");
    if (format == nullptr || format->def.kind != FeatureKind::Enum || format->def.entries.empty()) return 0;
    return static_cast<uint32_t>(format->def.entries[format->def.enumCurrent].value);
}

// Lines are packed without padding, and only the total is rounded up to whole bytes: 3 by 3 pixels
// at 12 bits are 108 bits, and (108 + 7) / 8 gives 14 bytes. A format whose size is reported as 0
// bits is counted as 8 bits per pixel.
uint64_t ImageBytes(uint64_t width, uint64_t height, uint32_t pixelFormat) {
    const uint32_t bits = KvxPixelFormatBits(pixelFormat);
    return (width * height * (bits == 0 ? 8 : bits) + 7) / 8;
}

}  // namespace

using Clock = std::chrono::steady_clock;

// The acquisition state of one camera. A frame must be announced before it can be queued, so the
// queue holds only announced frames, each at most once. The worker's items re-enter through
// Produce and Tick, which compare their generation with the one here before touching the queue.
// The counters and callback counts are kept apart under idleMutex_, so that waiting for them does
// not need this state.
struct Capture::State {
    Worker* worker = nullptr;
    std::vector<const KvxFrame_t*> announced;
    std::deque<QueuedFrame> queue;
    // While false, QueueLocked refuses frames and TakeFrameLocked acts as if the queue were empty.
    bool engineRunning = false;
    bool acquiring = false;         // between "AcquisitionStart" and "AcquisitionStop"
    bool acquisitionArmed = false;  // acquiring and its AcquisitionStart trigger (if any) has come
    bool freeRun = false;           // frames come without a FrameStart trigger
    uint64_t generation = 0;        // changes with every start and stop: older work items lapse
    // Neither this nor the timestamp is reset by a start, stop or close, so both go on rising from
    // one acquisition to the next.
    uint64_t nextFrameId = kFirstFrameId;
    uint64_t nextTimestamp = kFirstTimestamp;
};

// A frame taken from the queue, with everything needed to fill it outside the lock.
struct Capture::Delivery {
    // The key for the counters and the callback count, which Deliver updates after the camera's
    // lock has been released.
    const Camera* owner = nullptr;
    KvxHandle_t camera = nullptr;
    KvxHandle_t stream = nullptr;
    QueuedFrame queued = {};
    KvxError_t status = KvxErrorSuccess;
    uint64_t frameId = 0, timestamp = 0, imageBytes = 0;
    uint32_t width = 0, height = 0, pixelFormat = 0, offsetX = 0, offsetY = 0, chunkBytes = 0;
    ImageContent image = ImageContent::Scene;
};

// The camera's own "PayloadSize" wins; otherwise the size is worked out from the image and chunk
// data. With 640 by 480 pixels at 8 bits and 16 chunk bytes that is 307200 + 16 = 307216.
// *payloadSize is written only on success.
KvxError_t PayloadSize(Camera& camera, uint32_t* payloadSize) {
    const FeatureSet& features = camera.Features(HandleKind::Camera);
    int64_t size = 0;
    if (features.IntGet("PayloadSize", &size) != KvxErrorSuccess) {
        int64_t width = 0, height = 0;
        if (features.IntGet("Width", &width) != KvxErrorSuccess ||
            features.IntGet("Height", &height) != KvxErrorSuccess || width < 0 || height < 0 || width > UINT32_MAX ||
            height > UINT32_MAX) {
            return KvxErrorNotAvailable;
        }
        // The chunk bytes belong to the sum because TakeFrameLocked marks a frame incomplete when
        // image and chunk together exceed its buffer.
        const uint64_t bytes =
            ImageBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(height), PixelFormatCode(features)) +
            camera.Definition().capture.chunkBytes;
        if (bytes > UINT32_MAX) return KvxErrorInvalidValue;
        size = static_cast<int64_t>(bytes);
    }
    // Needed for the value read from the feature too, which has passed no range check in this
    // function.
    if (size < 0 || size > static_cast<int64_t>(UINT32_MAX)) return KvxErrorInvalidValue;
    *payloadSize = static_cast<uint32_t>(size);
    return KvxErrorSuccess;
}

Capture& Capture::Get() {
    static Capture* const capture = Immortal(new Capture);
    return *capture;
}

// Creates the state on first use. The map holds pointers, so a reference returned here stays valid
// when later cameras make the map grow.
Capture::State& Capture::StateOf(const Camera& camera) {
    State*& state = states_[&camera];
    if (state == nullptr) state = new State;  // cameras are never freed, nor are their states
    return *state;
}

KvxError_t Capture::AnnounceLocked(Camera& camera, const KvxFrame_t* frame, uint32_t sizeofFrame) {
    // The structure size is checked before the pointer is looked at, so a wrong size is reported
    // even for a null frame.
    if (sizeofFrame != kKvxFrameSize) return KvxErrorStructSize;
    if (frame == nullptr || frame->buffer == nullptr || frame->bufferSize == 0) return KvxErrorBadParameter;
    State& state = StateOf(camera);
    // Announcing an announced frame again is accepted and changes nothing.
    if (std::find(state.announced.begin(), state.announced.end(), frame) == state.announced.end())
        state.announced.push_back(frame);
    return KvxErrorSuccess;
}

// Takes the frame out of the queue as well, which keeps every queued frame an announced one. A
// frame already taken for delivery has left the queue and its callback still runs; WaitUntilIdle
// is the way to wait for that.
KvxError_t Capture::RevokeLocked(Camera& camera, const KvxFrame_t* frame) {
    State& state = StateOf(camera);
    auto it = std::find(state.announced.begin(), state.announced.end(), frame);
    if (it == state.announced.end()) return KvxErrorBadParameter;
    state.announced.erase(it);
    state.queue.erase(std::remove_if(state.queue.begin(), state.queue.end(),
                                     [frame](const QueuedFrame& queued) { return queued.frame == frame; }),
                      state.queue.end());
    return KvxErrorSuccess;
}

KvxError_t Capture::RevokeAllLocked(Camera& camera) {
    State& state = StateOf(camera);
    state.announced.clear();
    state.queue.clear();
    return KvxErrorSuccess;
}

KvxError_t Capture::StartLocked(Camera& camera) {
    StateOf(camera).engineRunning = true;
    return KvxErrorSuccess;
}

// Queued frames stay where they are and are used again once the engine is restarted.
KvxError_t Capture::EndLocked(Camera& camera) {
    StateOf(camera).engineRunning = false;
    return KvxErrorSuccess;
}

// A frame that was never announced gives KvxErrorInvalidValue; a stopped engine or a frame already
// in the queue gives KvxErrorInvalidCall. A callback may queue its own frame again, because the
// frame left the queue before the callback was called.
KvxError_t Capture::QueueLocked(Camera& camera, const KvxFrame_t* frame, KvxFrameCallback callback) {
    if (frame == nullptr || callback == nullptr) return KvxErrorBadParameter;
    State& state = StateOf(camera);
    if (std::find(state.announced.begin(), state.announced.end(), frame) == state.announced.end())
        return KvxErrorInvalidValue;
    if (!state.engineRunning) return KvxErrorInvalidCall;
    for (const QueuedFrame& queued : state.queue)
        if (queued.frame == frame) return KvxErrorInvalidCall;
    // The const is cast away because Deliver writes the results into the caller's frame.
    state.queue.push_back({const_cast<KvxFrame_t*>(frame), callback});
    // Free running as fast as buffers come back: every buffer queued is filled at once.
    if (state.acquisitionArmed && state.freeRun && TimingOf(camera).perBuffer) {
        const KvxHandle_t handle = camera.Handle(HandleKind::Camera);
        // Copied into the item, so that a stop or close before the item runs makes it lapse.
        const uint64_t generation = state.generation;
        PostLocked(camera, state, {}, [this, handle, generation] { Produce(handle, generation, false); });
    }
    return KvxErrorSuccess;
}

// The frames stay announced and can be queued again. Per-buffer items already posted then find no
// buffer and end without counting a loss.
KvxError_t Capture::FlushLocked(Camera& camera) {
    StateOf(camera).queue.clear();
    return KvxErrorSuccess;
}

void Capture::PostLocked(const Camera& camera, State& state, std::chrono::nanoseconds delay,
                         std::function<void()> item) {
    if (state.worker == nullptr) {
        // Made with the camera's first frame work, never at process end, where every lock taken
        // here may have been left held.
        state.worker = Worker::Create();
        // The worker is also entered in a map under idleMutex_, so that OnWorkerOf and
        // StopDelivery can find it without the camera's state.
        std::lock_guard<std::mutex> lock(idleMutex_);
        workers_[&camera] = state.worker;
    }
    if (!state.worker->Start()) return;  // no thread: the frame is not made
    // The cast drops fractions of a microsecond: 1500 ns becomes 1 us.
    state.worker->PostAfter(std::chrono::duration_cast<std::chrono::microseconds>(delay), std::move(item));
}

void Capture::BeginFreeRunLocked(Camera& camera, State& state) {
    const KvxHandle_t handle = camera.Handle(HandleKind::Camera);
    const uint64_t generation = state.generation;
    const FrameTiming timing = TimingOf(camera);
    // A timed run posts a single Tick, which posts its own successor; the first frame comes one
    // full period after the start.
    if (!timing.perBuffer) {
        const Clock::time_point due = Clock::now() + timing.period;
        PostLocked(camera, state, timing.period, [this, handle, generation, due] { Tick(handle, generation, due); });
        return;
    }
    // One item for each buffer waiting: three queued frames give three items. Buffers queued later
    // get theirs from QueueLocked.
    for (size_t i = 0; i < state.queue.size(); ++i)
        PostLocked(camera, state, {}, [this, handle, generation] { Produce(handle, generation, false); });
}

// An acquisition trigger arms the acquisition once and starts free running if that applies;
// repeats are ignored, as a second run of ticks would double the rate. A frame trigger makes one
// frame.
void Capture::FireLocked(Camera& camera, State& state, bool acquisitionTrigger) {
    if (!state.acquiring) return;
    if (acquisitionTrigger) {
        if (state.acquisitionArmed) return;
        state.acquisitionArmed = true;
        if (state.freeRun) BeginFreeRunLocked(camera, state);
        return;
    }
    // A frame trigger that comes before the acquisition is armed is dropped, not kept for later.
    if (!state.acquisitionArmed || state.freeRun) return;
    const KvxHandle_t handle = camera.Handle(HandleKind::Camera);
    const uint64_t generation = state.generation;
    // The frame is read out once its exposure has passed.
    PostLocked(camera, state, TimingOf(camera).triggerDelay,
               [this, handle, generation] { Produce(handle, generation, true); });
}

// Follows up a command that was run on the camera. A non-null result names the camera whose first
// frame is to be awaited, which AwaitFirstFrame does; this happens only for a start on a camera
// defined with startReturnsAfterFrame.
const Camera* Capture::CommandRanLocked(Camera& camera, const char* name) {
    State& state = StateOf(camera);
    FeatureSet& features = camera.Features(HandleKind::Camera);
    if (std::strcmp(name, "AcquisitionStart") == 0) {
        // A repeated start keeps the generation, so the frames under way go on undisturbed.
        if (state.acquiring) return nullptr;
        state.acquiring = true;
        // Must come before FireLocked, which copies the generation into the items it posts.
        ++state.generation;
        // Decided once per start: switching "TriggerMode" during an acquisition does not change
        // between free running and triggered frames until the next start.
        state.freeRun = !ReadTrigger(features, "FrameStart").on;
        state.acquisitionArmed = false;
        {
            // The baseline for AwaitFirstFrame, taken before any frame of this start can be
            // posted.
            std::lock_guard<std::mutex> lock(idleMutex_);
            const KvxSimFrameCounters& counters = counters_[&camera];
            callbacksAtStart_[&camera] = counters.delivered + counters.incomplete;
        }
        if (!ReadTrigger(features, "AcquisitionStart").on) FireLocked(camera, state, true);
        return camera.Definition().capture.startReturnsAfterFrame ? &camera : nullptr;
    } else if (std::strcmp(name, "AcquisitionStop") == 0) {
        // Announced and queued frames survive a stop; only the pending work items lapse through
        // the new generation. A callback already running is not waited for.
        state.acquiring = false;
        state.acquisitionArmed = false;
        ++state.generation;
    } else if (std::strcmp(name, "TriggerSoftware") == 0) {
        // A software trigger fires the selected trigger.
        const std::string selected =
            features.Find("TriggerSelector") ? EnumValue(features, "TriggerSelector") : std::string("FrameStart");
        if (selected != "AcquisitionStart" && selected != "FrameStart") return nullptr;
        const Trigger trigger = ReadTrigger(features, selected.c_str());
        // The trigger must be on and have "Software" as its source; otherwise the command has no
        // effect here.
        if (trigger.on && trigger.source == "Software") FireLocked(camera, state, selected == "AcquisitionStart");
    }
    return nullptr;
}

// Tells whether the caller is inside a frame callback or other work of this camera. The waiting
// methods ask first, because waiting there would block the very thread that has to finish the
// work.
bool Capture::OnWorkerOf(const Camera& camera) {
    Worker* worker;
    {
        std::lock_guard<std::mutex> lock(idleMutex_);
        const auto it = workers_.find(&camera);
        if (it == workers_.end()) return false;
        worker = it->second;
    }
    return worker->OnItsThread();
}

void Capture::AwaitFirstFrame(const Camera& camera) {
    if (platform::ProcessIsTerminating() || OnWorkerOf(camera)) return;
    std::unique_lock<std::mutex> lock(idleMutex_);
    // Incomplete frames count as well as delivered ones, lost ones do not. With a baseline of 7
    // the wait ends at 8, after that callback has returned. If no frame comes, the time limit ends
    // the wait without an error.
    idle_.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs), [&] {
        const KvxSimFrameCounters& counters = counters_[&camera];
        return counters.delivered + counters.incomplete > callbacksAtStart_[&camera];
    });
}

// Returns the camera to its unstarted state but keeps the counters and the running frame ID and
// timestamp. The new generation stops items still waiting in the worker from acting if the camera
// is opened again.
void Capture::ClosedLocked(Camera& camera) {
    State& state = StateOf(camera);
    state.announced.clear();
    state.queue.clear();
    state.engineRunning = false;
    state.acquiring = false;
    state.acquisitionArmed = false;
    ++state.generation;
}

void Capture::StopDelivery(const Camera& camera) {
    // At process end the system has stopped the worker, perhaps while it held the lock below.
    if (platform::ProcessIsTerminating()) return;
    Worker* worker = nullptr;
    {
        std::lock_guard<std::mutex> lock(idleMutex_);
        const auto it = workers_.find(&camera);
        if (it != workers_.end()) worker = it->second;
    }
    // Called without idleMutex_, because a delivery under way must take that lock before it can
    // finish.
    if (worker != nullptr) worker->Stop();
}

int32_t Capture::LineEdgeLocked(Camera& camera, const char* line, bool rising) {
    State& state = StateOf(camera);
    FeatureSet& features = camera.Features(HandleKind::Camera);
    int32_t fired = 0;
    // The order matters: with both triggers on the same line, one edge first arms the acquisition
    // and then fires a frame, and the result is 2.
    for (const char* selector : {"AcquisitionStart", "FrameStart"}) {
        const Trigger trigger = ReadTrigger(features, selector);
        if (!trigger.on || trigger.source != line || !EdgeMatches(trigger.activation, rising)) continue;
        FireLocked(camera, state, std::strcmp(selector, "AcquisitionStart") == 0);
        // Counts the triggers that matched the edge, even where FireLocked then ignored them.
        ++fired;
    }
    return fired;
}

// Returns a copy; a camera that has made no frames yet gets all zeros.
KvxSimFrameCounters Capture::CountersLocked(Camera& camera) {
    std::lock_guard<std::mutex> lock(idleMutex_);
    return counters_[&camera];
}

KvxSimCaptureState Capture::CaptureStateLocked(Camera& camera) {
    const State& state = StateOf(camera);
    return {static_cast<uint32_t>(state.announced.size()), static_cast<uint32_t>(state.queue.size()),
            state.engineRunning ? 1 : 0, state.acquiring ? 1 : 0};
}

// Takes the next buffer and records everything Deliver needs. A true result obliges the caller to
// call Deliver, which undoes the callback count raised here.
bool Capture::TakeFrameLocked(Camera& camera, State& state, bool countLoss, Delivery& delivery) {
    const bool buffer = state.engineRunning && !state.queue.empty();
    if (!buffer && !countLoss) return false;  // as fast as it can: no buffer, no frame
    const CaptureDef& def = camera.Definition().capture;
    const FrameTiming timing = TimingOf(camera);
    // A lost frame uses up an ID and a timestamp as well, so the receiver sees a gap: if the frame
    // after ID 5 is lost, the next one delivered has ID 7.
    const uint64_t frameId = state.nextFrameId++;
    const uint64_t timestamp = state.nextTimestamp;
    state.nextTimestamp += timing.perBuffer ? 1000000u : static_cast<uint64_t>(timing.period.count());
    std::lock_guard<std::mutex> lock(idleMutex_);
    KvxSimFrameCounters& counters = counters_[&camera];
    ++counters.produced;
    if (!buffer) {
        ++counters.lost;
        return false;
    }
    const FeatureSet& features = camera.Features(HandleKind::Camera);
    delivery.owner = &camera;
    delivery.camera = camera.Handle(HandleKind::Camera);
    // A camera without a stream still names one in its callbacks.
    delivery.stream = camera.HasStream() ? camera.Handle(HandleKind::Stream) : delivery.camera;
    // Removed before the callback runs, which lets the callback queue the same frame again.
    delivery.queued = state.queue.front();
    state.queue.pop_front();
    delivery.frameId = frameId;
    delivery.timestamp = timestamp;
    // The features are copied now, under the lock, so that a change made while the image is being
    // filled cannot mix two geometries in one frame.
    delivery.width = static_cast<uint32_t>(IntValue(features, "Width"));
    delivery.height = static_cast<uint32_t>(IntValue(features, "Height"));
    delivery.offsetX = static_cast<uint32_t>(IntValue(features, "OffsetX"));
    delivery.offsetY = static_cast<uint32_t>(IntValue(features, "OffsetY"));
    delivery.pixelFormat = PixelFormatCode(features);
    delivery.imageBytes = ImageBytes(delivery.width, delivery.height, delivery.pixelFormat);
    delivery.chunkBytes = def.chunkBytes;
    delivery.image = def.image;
    // Counts over all produced frames, lost ones included. With incompleteEvery at 3, the 3rd, 6th
    // and 9th are marked; if the 6th was lost, the next marked one is the 9th.
    const bool incomplete = def.incompleteEvery != 0 && counters.produced % def.incompleteEvery == 0;
    // A buffer too small for the payload (its size changed since it was announced) is filled as far as it goes.
    const bool truncated = delivery.imageBytes + def.chunkBytes > delivery.queued.frame->bufferSize;
    delivery.status = incomplete || truncated ? KvxErrorIncomplete : KvxErrorSuccess;
    // Raised while the frame is being taken, not when the callback begins, so that WaitUntilIdle
    // also covers the time spent filling the buffer.
    ++inCallback_[&camera];
    return true;
}

// Runs on the worker with no capture lock held during filling and the callback, so the callback
// can call back into the capture methods.
void Capture::Deliver(Delivery& delivery) {
    KvxFrame_t* frame = delivery.queued.frame;
    auto* bytes = static_cast<uint8_t*>(frame->buffer);
    const uint64_t size = frame->bufferSize;
    const uint64_t image = std::min(delivery.imageBytes, size);
    if (delivery.image == ImageContent::Pattern)
        FillPattern(bytes, image, delivery.frameId);
    else
        FillScene(bytes, image, SceneFrame{delivery.width, delivery.height, delivery.pixelFormat, delivery.frameId});
    // The image comes first and the chunk gets what is left. A buffer of 1000 bytes with a 900
    // byte image and 200 chunk bytes holds 900 and 100; the status was already set to incomplete
    // because 1100 exceeds 1000. The image is capped at the buffer size, so the subtraction cannot
    // wrap.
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
    delivery.queued.callback(delivery.camera, delivery.stream, frame);
    const auto returned = std::chrono::steady_clock::now();
    // Counted once the callback returned, so that a test that sees the count sees its effects.
    std::lock_guard<std::mutex> lock(idleMutex_);
    KvxSimFrameCounters& counters = counters_[delivery.owner];
    ++(delivery.status == KvxErrorSuccess ? counters.delivered : counters.incomplete);
    counters.callbackNanoseconds +=
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(returned - called).count());
    // Lowered in the same locked section as the counters, so a waiter sees both change together.
    // AwaitFirstFrame and WaitUntilIdle share one condition variable, hence the notification to
    // all.
    --inCallback_[delivery.owner];
    idle_.notify_all();
}

// Works in two steps: the frame is taken inside WithOpenCamera, then filled and delivered after it
// has returned. With countLoss, a missing buffer is counted as a lost frame.
void Capture::Produce(KvxHandle_t camera, uint64_t generation, bool countLoss) {
    Delivery delivery;
    bool taken = false;
    Sdk::Get().WithOpenCamera(camera, [&](Camera& found) -> KvxError_t {
        State& state = StateOf(found);
        // Checked when the item runs, since the acquisition may have been stopped, restarted or
        // closed after it was posted.
        if (state.generation == generation && state.acquisitionArmed)
            taken = TakeFrameLocked(found, state, countLoss, delivery);
        return KvxErrorSuccess;
    });
    if (taken) Deliver(delivery);
}

void Capture::Tick(KvxHandle_t camera, uint64_t generation, Clock::time_point due) {
    Produce(camera, generation, true);
    Sdk::Get().WithOpenCamera(camera, [&](Camera& found) -> KvxError_t {
        State& state = StateOf(found);
        // Checked again after the delivery, because the callback may itself have stopped the
        // acquisition; the chain of ticks ends here.
        if (state.generation != generation || !state.acquisitionArmed) return KvxErrorSuccess;
        // Due times follow each other by the period, so that the rate holds however long a
        // delivery took; a camera that fell behind by more than a period goes on from now.
        const std::chrono::nanoseconds period = TimingOf(found).period;
        const Clock::time_point now = Clock::now();
        Clock::time_point next = due + period;
        // With a period of 10 ms and a due time of 100, finishing at 104 gives next = 110 and a
        // delay of 6. Finishing at 125 is later than 110 + 10, so next becomes 125 and the missed
        // ticks are skipped instead of being made in a burst.
        if (next + period < now) next = now;
        PostLocked(found, state, next - now, [this, camera, generation, next] { Tick(camera, generation, next); });
        return KvxErrorSuccess;
    });
}

// Waits for the frames already taken, not for those still queued or scheduled. It gives up after
// kIdleWaitMs and does not tell the caller which of the two ended the wait.
void Capture::WaitUntilIdle(const Camera& camera) {
    if (platform::ProcessIsTerminating() || OnWorkerOf(camera)) return;
    std::unique_lock<std::mutex> lock(idleMutex_);
    idle_.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs), [&] { return inCallback_[&camera] == 0; });
}

}  // namespace kvxsim
