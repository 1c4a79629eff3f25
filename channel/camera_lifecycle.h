// camera_lifecycle.h - opening a channel's camera on demand and closing it again.
#pragma once

#include "channel/channel_call.h"

// How a callback that finds its camera closed opens it.
enum class OnDemandOpen {
    kNever,               // works with whatever handle the entry holds (possibly none)
    kOpen,                // opens and leaves the camera open
    kOpenAndNegotiate,    // the same, then lets a GigE Vision camera negotiate its packet size
};

// Opens the camera when the entry holds no handle. False when the SDK refused; the failure is
// reported to the host. The camera stays open for later callbacks.
bool OpenCameraOnDemand(const ChannelCall& call, OnDemandOpen mode);

// The operations that close cameras word their flush and revoke failures differently.
struct CloseMessages {
    const char* flushFailed;   // "%s ... %lld ..." with the label and the channel
    const char* revokeFailed;
};

// Closes the camera with whatever handle the entry holds; on success the handle is emptied.
// Either outcome is logged under the call's label.
void CloseCameraHandle(const ChannelCall& call);

// Flush, revoke, close; a failing step does not stop the next one.
void CloseChannelCamera(const ChannelCall& call, const CloseMessages& messages);
