// camera_lifecycle.h - opening a channel's camera on demand and closing it again.
#pragma once

#include "channel/channel_call.h"

namespace adapter {

// How a callback that finds its camera closed opens it.
enum class OnDemandOpen {
    kNever,             // works with whatever handle the entry holds (possibly none)
    kOpen,              // opens and leaves the camera open
    kOpenAndNegotiate,  // the same, then lets a GigE Vision camera negotiate its packet size
};

// Opens the camera when the entry holds no handle. False when the SDK refused; the failure is
// reported to the host. The camera stays open for later callbacks.
bool OpenCameraOnDemand(const ChannelCall& call, OnDemandOpen mode);

// The operations that close cameras word their failures differently.
struct CloseMessages {
    const char* flushFailed;  // "%s ... %lld ..." with the label and the channel
    const char* revokeFailed;
    const char* stopFailed;  // "%s ... %lld ... Reason=%s (%d)" with the label, the channel and the status
    const char* captureEndFailed;
};

// Closes the camera with whatever handle the entry holds; on success the handle is emptied.
// Either outcome is logged under the call's label.
void CloseCameraHandle(const ChannelCall& call);

// Ends a running acquisition before its camera is closed: "AcquisitionStop", then the capture
// engine. Left running, a camera goes on sending to a host that no longer listens, an SDK may
// refuse to revoke the buffers, and the next start finds a camera that streams already. Each
// failure is only logged.
void EndStreaming(const ChannelCall& call, const CloseMessages& messages);

// Closes the channel's camera: the acquisition ended first when `acquiring`, then flush, revoke
// and close; a failing step does not stop the next one.
void CloseChannelCamera(const ChannelCall& call, const CloseMessages& messages, bool acquiring);

}  // namespace adapter
