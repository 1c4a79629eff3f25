// frame_gate.h - what a host thread may do with the state it shares with the SDK's delivery thread.
//
// The set of started cameras and every channel's frame queue are the adapter's, guarded by its
// frame mutex. Each operation here takes that mutex and gives it back before it returns, so an
// operation on a channel can never hold it across an SDK call, nor take it before the API mutex.
#pragma once

#include <cstddef>

#include "channel/channel_entry.h"
#include "sdk/kvx_api.h"

class FrameGate {
public:
    // The SDK's frame callback; every frame is queued in the SDK with it.
    virtual KvxFrameCallback FrameCallback() const = 0;

    // From now on the camera's frames are stored. True when this call put the camera in.
    virtual bool Admit(KvxHandle_t camera) = 0;
    // From now on the camera's frames are dropped on arrival.
    virtual void Refuse(KvxHandle_t camera) = 0;
    virtual bool IsAdmitted(KvxHandle_t camera) = 0;

    virtual size_t Waiting(const ChannelEntry& entry) = 0;
    // The oldest frame of the channel's queue, null when there is none. It stays where it is:
    // only the host thread that holds the API mutex may remove it, so it can be read after the
    // frame mutex was given back.
    virtual KvxFrame_t* Oldest(const ChannelEntry& entry) = 0;
    virtual void RemoveOldest(ChannelEntry& entry) = 0;
    // Empties the channel's queue; its frames are not given back to the SDK.
    virtual void Discard(ChannelEntry& entry) = 0;

protected:
    ~FrameGate() = default;
};
