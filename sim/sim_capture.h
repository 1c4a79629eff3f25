// sim_capture.h - frame capture of the simulated cameras: announced and queued frames, the
// acquisition and its triggers, and frame delivery on each camera's own worker thread.
//
// The functions named ...Locked run under the session lock (inside Sdk::Locked and its
// relatives); frame callbacks are called on the camera's worker thread outside every simulator
// lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "sdk/kvx_api.h"
#include "sim/kvxsim_control.h"
#include "sim/sim_camera.h"

namespace kvxsim {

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

class Capture {
public:
    static Capture& Get();

    KvxError_t AnnounceLocked(Camera& camera, const KvxFrame_t* frame, uint32_t sizeofFrame);
    KvxError_t RevokeLocked(Camera& camera, const KvxFrame_t* frame);
    KvxError_t RevokeAllLocked(Camera& camera);
    KvxError_t StartLocked(Camera& camera);
    KvxError_t EndLocked(Camera& camera);
    KvxError_t QueueLocked(Camera& camera, const KvxFrame_t* frame, KvxFrameCallback callback);
    KvxError_t FlushLocked(Camera& camera);
    // "AcquisitionStart", "AcquisitionStop" and "TriggerSoftware" act on the acquisition. Returns
    // the camera when its "AcquisitionStart" is to return only after the first frame came.
    const Camera* CommandRanLocked(Camera& camera, const char* name);
    // Outside the session lock: waits (at most kIdleWaitMs) until a frame callback of this
    // acquisition returned.
    void AwaitFirstFrame(const Camera& camera);
    // A closed camera forgets its frames and ends its acquisition ...
    void ClosedLocked(Camera& camera);
    // ... and then, outside the session lock, its worker thread ends.
    void StopDelivery(const Camera& camera);
    int32_t LineEdgeLocked(Camera& camera, const char* line, bool rising);
    KvxSimFrameCounters CountersLocked(Camera& camera);
    KvxSimCaptureState CaptureStateLocked(Camera& camera);

    // After a call that ends delivery (capture end, flush, revocation, close): waits until no
    // frame of the camera is in a callback any more, so that the caller may reuse its buffers.
    // Not on the camera's worker thread, not at process end, and at most kIdleWaitMs.
    void WaitUntilIdle(const Camera& camera);
    static constexpr unsigned kIdleWaitMs = 2000;

private:
    Capture() = default;
    struct State;
    struct Delivery;
    State& StateOf(const Camera& camera);
    void FireLocked(Camera& camera, State& state, bool acquisitionTrigger);
    void BeginFreeRunLocked(Camera& camera, State& state);
    bool TakeFrameLocked(Camera& camera, State& state, bool countLoss, Delivery& delivery);
    // Runs the item on the camera's worker (started when first needed) once `delay` passed.
    void PostLocked(const Camera& camera, State& state, std::chrono::nanoseconds delay, std::function<void()> item);
    bool OnWorkerOf(const Camera& camera);
    // Worker items.
    void Produce(KvxHandle_t camera, uint64_t generation, bool countLoss);
    void Tick(KvxHandle_t camera, uint64_t generation, std::chrono::steady_clock::time_point due);
    void Deliver(Delivery& delivery);

    std::unordered_map<const Camera*, State*> states_;  // under the session lock
    std::mutex idleMutex_;                              // the counts and workers below
    std::condition_variable idle_;
    std::unordered_map<const Camera*, int> inCallback_;
    std::unordered_map<const Camera*, KvxSimFrameCounters> counters_;
    std::unordered_map<const Camera*, uint64_t> callbacksAtStart_;
    std::unordered_map<const Camera*, class Worker*> workers_;  // one each once it had frame work, never freed
};

}  // namespace kvxsim
