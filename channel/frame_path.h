// frame_path.h - what host threads share with the SDK's delivery thread: which cameras' frames
// are stored, and every channel's queue and counters.
//
// All of it is guarded by the frame mutex. Each operation here takes that mutex and gives it back
// before it returns, so a host thread never holds it across an SDK call, nor takes it before the
// API mutex; the delivery thread's side takes a FrameLock of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <set>

#include "channel/channel_entry.h"
#include "channel/frame_queue.h"
#include "platform/thread_safety.h"
#include "sdk/kvx_api.h"

namespace adapter {

// The camera handles whose frames are stored; the frame callback drops every other camera's.
using StartedCameraSet = std::set<KvxHandle_t>;

class FramePath {
public:
    // `started` and `mutex` outlive the path: they exist from the library's load on.
    FramePath(FrameMutex& mutex, StartedCameraSet& started, KvxFrameCallback callback)
        : mutex_(mutex), started_(&started), callback_(callback) {}

    // The SDK's frame callback; every frame is queued in the SDK with it.
    KvxFrameCallback FrameCallback() const { return callback_; }

    // From now on the camera's frames are stored. True when this call put the camera in.
    bool Admit(KvxHandle_t camera);
    // From now on the camera's frames are dropped on arrival.
    void Refuse(KvxHandle_t camera);
    bool IsAdmitted(KvxHandle_t camera);

    size_t Waiting(const ChannelEntry& entry);
    // The oldest frame of the channel's queue, null when there is none. It stays where it is:
    // only the host thread that holds the API mutex may remove it, so it can be read after the
    // frame mutex was given back.
    KvxFrame_t* Oldest(const ChannelEntry& entry);
    void RemoveOldest(ChannelEntry& entry);
    // Empties the channel's queue; its frames are not given back to the SDK.
    void Discard(ChannelEntry& entry);
    // The counters since the last reset, which this call sets back to 0.
    FrameCounts TakeCounts(ChannelEntry& entry);

    // Before the channel's camera is closed: its frames are dropped from now on, the frames
    // waiting for the host are discarded and the channel counts as not started. True when it was
    // started. `wait` bounds the wait for the mutex (see FrameLock); 0 waits as long as it takes.
    bool Withdraw(ChannelEntry& entry, std::chrono::milliseconds wait);

private:
    FrameMutex& mutex_;
    StartedCameraSet* started_ PT_GUARDED_BY(mutex_);
    KvxFrameCallback callback_;
};

}  // namespace adapter
