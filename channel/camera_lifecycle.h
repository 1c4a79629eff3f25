// camera_lifecycle.h - a channel's camera from its opening to its close: every change of the
// channel's state (its camera handle, whether it captures, whether the SDK holds its records).
//
// Only the functions here write that state, each on a host thread under the API mutex, and each
// right after the SDK call that changed it succeeded; everything else asks the entry's questions.
#pragma once

#include <chrono>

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

// Lets a GigE Vision camera negotiate its packet size; outcomes are only logged.
void GigEAdjustPacketSize(CKorvelAPIAccess& sdk, KvxHandle_t cameraHandle);

// Opens the camera for the channel's examination at its hand-out; false (reported to the host)
// when the SDK refused.
bool OpenCameraToExamine(const ChannelCall& call);
// Closes the examined camera again; a refusal is reported to the host and leaves the handle.
void CloseExaminedCamera(const ChannelCall& call);

// Announces one of the channel's records to the SDK; from its success on the SDK holds records.
KvxError_t AnnounceRecord(const ChannelCall& call, FrameRecord& record);
// Revokes every record of the channel's camera; on success the SDK holds none any more.
KvxError_t RevokeRecords(const ChannelCall& call);
// The capture was prepared (announced, started, queued), or ended by a stop.
void BeginCapturing(ChannelEntry& entry);
void EndCapturing(ChannelEntry& entry);

// Before the channel's camera is closed: its frames are withdrawn from the exchange and the
// channel no longer captures (ask Capturing before, for whether the close ends the streaming).
// `wait` bounds the wait for the frame mutex (see FrameLock); false when it ran out, and
// nothing changed.
bool WithdrawChannel(const ChannelCall& call, std::chrono::milliseconds wait);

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
