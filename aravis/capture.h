// capture.h - one camera's frames: announced records wrapped as Aravis buffers without a copy,
// the Aravis stream while capture runs, and the delivery thread that hands each filled frame to
// its callback.
#pragma once

#include <arv.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/kvx_api.h"

namespace kvxarv {

class Capture {
public:
    // The handles the frame callback receives with every frame.
    Capture(KvxHandle_t camera, KvxHandle_t stream) : cameraHandle_(camera), streamHandle_(stream) {}
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    KvxError_t Announce(const KvxFrame_t* frame);
    KvxError_t Revoke(const KvxFrame_t* frame);
    KvxError_t RevokeAll();
    KvxError_t Queue(const KvxFrame_t* frame, KvxFrameCallback callback);
    KvxError_t Flush();
    KvxError_t Wait(const KvxFrame_t* frame, uint32_t timeoutMs);
    // Creates the stream on `camera`, gives it the frames queued so far and starts delivering.
    KvxError_t Start(ArvCamera* camera);
    // Stops delivering and drops the stream; frames queued stay queued for the next start.
    // Refused on the delivery thread itself, which cannot wait for its own end. The stream of a
    // camera that is gone is released in the background, without waiting for it.
    KvxError_t End(bool cameraLost = false);
    bool Running();
    // The counter of the stream that Aravis names `info` (n_missing_packets, say): live while
    // capture runs, as the last run left it once it ended, 0 before the first run.
    uint64_t Counter(const char* info);
    bool Knows(const KvxFrame_t* frame);
    // The buffer of a frame delivered and not queued again, with a reference for the caller.
    ArvBuffer* DeliveredBuffer(const KvxFrame_t* frame);

private:
    enum class State { Idle, Queued, InStream, Delivered, AwaitingWait };
    struct Frame {
        KvxFrame_t* record = nullptr;
        ArvBuffer* buffer = nullptr;  // this object's reference; the stream holds its own
        void* wrapped = nullptr;
        uint32_t wrappedSize = 0;
        KvxFrameCallback callback = nullptr;
        State state = State::Idle;
        bool delivered = false;  // filled at least once since it was queued last
    };

    Frame* Find(const KvxFrame_t* frame);
    Frame* FindByBuffer(const ArvBuffer* buffer);
    void Wrap(Frame& frame);
    void Push(Frame& frame);
    void DropStreamBuffers();
    void Deliver();
    void Forget(std::vector<std::unique_ptr<Frame>>::iterator it);
    void KeepCounters();

    const KvxHandle_t cameraHandle_;
    const KvxHandle_t streamHandle_;
    std::mutex mutex_;
    std::condition_variable waited_;
    std::vector<std::unique_ptr<Frame>> frames_;
    ArvStream* stream_ = nullptr;
    std::map<std::string, uint64_t> lastCounters_;  // the last stream's, once it ended
    std::thread delivery_;
    std::thread::id deliveryId_;
    std::atomic<bool> stop_{false};
    bool ending_ = false;
};

// The contract's receive status of an Aravis buffer status.
KvxError_t ReceiveStatusOf(ArvBufferStatus status);

}  // namespace kvxarv
