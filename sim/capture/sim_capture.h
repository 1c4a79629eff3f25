// sim_capture.h - frame capture of one simulated camera: announced and queued frames, the
// acquisition and its triggers, the frame counters, and frame delivery on the camera's own
// delivery thread.
//
// Each camera owns its capture (Camera::capture, made by Capture::Of). Calls run one way: from
// here into the camera model (its features, its timing, the session's lock), never back. The
// functions named ...Locked run under the session lock (inside Sdk::Locked and its relatives);
// frame callbacks are called on the camera's delivery thread outside every simulator lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "sdk/kvx_api.h"
#include "sim/kvxsim_control.h"
#include "sim/model/sim_camera.h"

namespace kvxsim {

class Worker;

// The first frame ID a camera hands out; close to the 32-bit boundary, where printing and
// counting faults show.
constexpr uint64_t kFirstFrameId = 0xFFFFFFF0ull;
// The first timestamp, in nanoseconds.
constexpr uint64_t kFirstTimestamp = 0xFFFF0000ull;
// Bytes of chunk data after the image.
constexpr uint8_t kChunkFill = 0xC5;

// Bytes a frame of the camera takes now: the image from "Width", "Height" and the bits per pixel
// of "PixelFormat", then the configured chunk data. "PayloadSize", where a camera has it, wins.
KvxError_t PayloadSize(Camera& camera, uint32_t* payloadSize);

// KvxShutdown. The last of a session's closes every camera and ends its capture under the session
// lock, then stops every delivery thread outside it.
void EndSession();

class Capture {
public:
    // The camera's capture, made with the first call that needs it; under the session lock.
    // Never freed, as the camera is not: its delivery thread may still reach it.
    static Capture& Of(Camera& camera);

    KvxError_t AnnounceLocked(const KvxFrame_t* frame, uint32_t sizeofFrame);
    KvxError_t RevokeLocked(const KvxFrame_t* frame);
    KvxError_t RevokeAllLocked();
    KvxError_t StartLocked();
    KvxError_t EndLocked();
    KvxError_t QueueLocked(const KvxFrame_t* frame, KvxFrameCallback callback);
    KvxError_t FlushLocked();
    // "AcquisitionStart", "AcquisitionStop" and "TriggerSoftware" act on the acquisition. True
    // when the camera's "AcquisitionStart" is to return only after the first frame came.
    bool CommandRanLocked(const char* name);
    // Outside the session lock: waits (at most kIdleWaitMs) until a frame callback of this
    // acquisition returned.
    void AwaitFirstFrame();
    // A closed camera forgets its frames and ends its acquisition ...
    void ClosedLocked();
    // ... and then, outside the session lock, its delivery thread ends.
    void StopDelivery();
    int32_t LineEdgeLocked(const char* line, bool rising);
    KvxSimFrameCounters CountersLocked();
    KvxSimCaptureState CaptureStateLocked() const;

    // After a call that ends delivery (capture end, flush, revocation, close): waits until no
    // frame of the camera is in a callback any more, so that the caller may reuse its buffers.
    // Not on the camera's delivery thread, not at process end, and at most kIdleWaitMs.
    void WaitUntilIdle();
    static constexpr unsigned kIdleWaitMs = 2000;

private:
    explicit Capture(Camera& camera) : camera_(camera) {}
    struct QueuedFrame {
        KvxFrame_t* frame;
        KvxFrameCallback callback;
    };
    struct Delivery;
    void FireLocked(bool acquisitionTrigger);
    // Locks the camera's payload features while it streams (and, where the camera says so, while
    // frame records are announced), unlocks them otherwise.
    void RelockLocked();
    void BeginFreeRunLocked();
    bool TakeFrameLocked(bool countLoss, Delivery& delivery);
    // Frames whose time passed while the delivery thread was busy: their IDs and time stamps go
    // by, counted as lost late.
    void SkipLateLocked(uint64_t frames, std::chrono::nanoseconds period);
    // Runs the item on the camera's delivery thread (started when first needed) once `delay` passed.
    void PostLocked(std::chrono::nanoseconds delay, std::function<void()> item);
    bool OnDeliveryThread();
    void Deliver(Delivery& delivery);
    // Delivery thread items: they find the camera again through its handle, so that an item of a
    // camera closed or replaced since lapses.
    static void Produce(KvxHandle_t camera, uint64_t generation, bool countLoss);
    static void Tick(KvxHandle_t camera, uint64_t generation, std::chrono::steady_clock::time_point due);

    Camera& camera_;

    // Under the session lock.
    std::vector<const KvxFrame_t*> announced_;
    std::deque<QueuedFrame> queue_;
    bool engineRunning_ = false;
    bool acquiring_ = false;         // between "AcquisitionStart" and "AcquisitionStop"
    bool acquisitionArmed_ = false;  // acquiring and its AcquisitionStart trigger (if any) has come
    bool freeRun_ = false;           // frames come without a FrameStart trigger
    uint64_t generation_ = 0;        // changes with every start and stop: older work items lapse
    uint64_t nextFrameId_ = kFirstFrameId;
    uint64_t nextTimestamp_ = kFirstTimestamp;

    // This mutex protects the counts and the delivery thread below, which the delivery thread
    // changes outside the session lock; it is never held while a frame callback runs.
    std::mutex idleMutex_;
    std::condition_variable idle_;
    int inCallback_ = 0;
    KvxSimFrameCounters counters_ = {};
    uint64_t callbacksAtStart_ = 0;
    Worker* worker_ = nullptr;  // made with the camera's first frame work, never freed
};

}  // namespace kvxsim
