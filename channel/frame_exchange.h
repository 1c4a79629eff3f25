// frame_exchange.h - where host threads and the SDK's delivery threads meet: which cameras'
// frames are stored, every channel's queue and counters, and what a delivered frame needs to
// find its channel.
//
// One mutex guards all of it. Each operation takes that mutex and gives it back before it
// returns, so a host thread never holds it across an SDK call, nor takes it before the API
// mutex. The host's face admits and refuses cameras and reads and empties the queues; the
// delivery face stores a frame of a camera in its channel's queue. A session installs its
// channels and its SDK binding for the time it exists; no frame is stored outside that time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>

#include "binding/korvel_api_access.h"
#include "channel/channel_entry.h"
#include "channel/frame_queue.h"
#include "platform/thread_safety.h"
#include "sdk/kvx_api.h"

namespace adapter {

class FrameExchange {
public:
    // `callback` is the SDK's frame callback: every frame is queued in the SDK with it.
    explicit FrameExchange(KvxFrameCallback callback) : callback_(callback) {}
    FrameExchange(const FrameExchange&) = delete;
    FrameExchange& operator=(const FrameExchange&) = delete;

    KvxFrameCallback FrameCallback() const { return callback_; }

    // The session's channels and SDK binding, for deliveries from now on; `entries` holds
    // `count` channels and, like `sdk`, lives until Uninstall.
    void Install(ChannelEntry* entries, uint32_t count, CKorvelAPIAccess& sdk);
    // From now on a delivery finds no channel, when the installation is the one of `sdk`.
    // `wait` bounds the wait for the mutex (see FrameLock); 0 waits as long as it takes. False
    // when the wait ran out: nothing changed, a delivery may still be using the installation.
    bool Uninstall(const CKorvelAPIAccess& sdk, std::chrono::milliseconds wait);

    // The host's face.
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
    // Before a channel's camera is closed: the camera's frames are dropped from now on (a null
    // camera has none) and the frames waiting for the host are discarded. `wait` as for
    // Uninstall.
    struct Withdrawal {
        bool done;      // false: the wait ran out and nothing changed
        bool admitted;  // the camera's frames were stored until now
    };
    Withdrawal Withdraw(KvxHandle_t camera, ChannelEntry& entry, std::chrono::milliseconds wait);

    // The delivery face, on the SDK's delivery thread. A frame of an admitted camera is counted
    // in its channel; a complete one waits in the channel's queue, an incomplete one is given
    // straight back to the SDK (with the camera handle the SDK passed, not the entry's field that
    // host threads write). Every other frame is dropped, with its log line.
    void Deliver(KvxHandle_t camera, KvxHandle_t stream, KvxFrame_t* frame);

private:
    friend class FrameExchangeProbe;  // a test's hold on the mutex, as a stuck delivery has it

    // The channel the frame's context names, null (with its log line) when there is none.
    ChannelEntry* ChannelOfFrame(const KvxFrame_t& frame) REQUIRES(mutex_);

    // This mutex protects the started cameras and the installation below, and every installed
    // channel's frame queue and counters (each takes a FrameLock as proof).
    FrameMutex mutex_;
    // Camera handles whose frames are stored: a delivery drops every other camera's.
    std::set<KvxHandle_t> started_ GUARDED_BY(mutex_);
    // The installed session's channels and SDK binding; null while there is none.
    ChannelEntry* entries_ GUARDED_BY(mutex_) = nullptr;
    uint32_t count_ GUARDED_BY(mutex_) = 0;
    CKorvelAPIAccess* sdk_ GUARDED_BY(mutex_) = nullptr;
    const KvxFrameCallback callback_;
};

}  // namespace adapter
