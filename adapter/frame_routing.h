// frame_routing.h - the process-wide half of the frame path: which cameras' frames are stored,
// the SDK's frame callback, and the host threads' gate to both.
#pragma once

#include <memory>
#include <utility>

#include "adapter/adapter_state.h"
#include "channel/frame_gate.h"

// The SDK's frame callback. Runs on the SDK's delivery thread and takes only the frame mutex.
void KVX_CALL FrameReceivedCallback(KvxHandle_t cameraHandle, KvxHandle_t streamHandle, KvxFrame_t* frame);

// The gate the host callbacks hand to their channel's steps.
FrameGate& HostFrameGate();

// Before a channel's camera is closed: its frames are dropped from now on, the frames waiting
// for the host are discarded and the channel counts as not started. True when it was started,
// so that the close ends its acquisition first.
bool WithdrawFrames(ChannelEntry& entry);

// Replaces an object the frame callback reads under the frame mutex (the camera table, the SDK
// binding); the old one is destroyed after the mutex was given back. Safe in the exit handler.
template <typename T>
void ReplaceUnderFrameLock(std::unique_ptr<T>& slot, std::unique_ptr<T> next) {
    {
        FrameLock lock(g_frameMutex, FrameLockWait());
        std::swap(slot, next);
    }
    next.reset();
}
