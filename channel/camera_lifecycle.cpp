// camera_lifecycle.cpp - opening a channel's camera on demand and closing it again.
#include "channel/camera_lifecycle.h"

#include "channel/channel_opening.h"
#include "diag/adapter_log.h"
#include "diag/error_text.h"
#include "sdk/status_name.h"

namespace adapter {

bool OpenCameraOnDemand(const ChannelCall& call, OnDemandOpen mode) {
    // True does not prove an open camera: kNever passes even with a null handle. A camera already
    // open returns here too, so its packet size is not negotiated again.
    if (mode == OnDemandOpen::kNever || call.entry.cameraHandle) return true;
    KvxHandle_t handle = nullptr;
    const KvxError_t status = call.sdk.KvxCameraOpen(call.info.cameraId, KvxAccessModeFull, &handle);
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText, "%s: ERROR. Error while opening camera. channelID=%lld. Reason=%s (%d)",
                      call.label, static_cast<long long>(call.channelID), StatusName(status), status);
        return false;
    }
    // Stored only after a successful open, so a refused one leaves the entry empty and the next
    // call tries again.
    call.entry.cameraHandle = handle;
    AdapterLog(__LINE__, "%s: Camera OPENED successfully. channelID %d (%s [%s])\n", call.label, call.index,
               call.info.model, call.info.cameraId);
    if (mode == OnDemandOpen::kOpenAndNegotiate) GigEAdjustPacketSize(call.sdk, handle);
    return true;
}

// A failed close keeps both the handle and framesAnnounced, so the entry still counts as open and
// OpenCameraOnDemand will not open it a second time.
void CloseCameraHandle(const ChannelCall& call) {
    if (call.sdk.KvxCameraClose(call.entry.cameraHandle) == KvxErrorSuccess) {
        call.entry.cameraHandle = nullptr;
        call.entry.framesAnnounced = false;  // a closed camera holds no frames
        AdapterLog(__LINE__, "%s: Camera CLOSED successfully. channelID %d (%s [%s])\n", call.label, call.index,
                   call.info.model, call.info.cameraId);
    } else {
        AdapterLog(__LINE__, "%s: KvxCameraClose FAILED. channelID %d (%s [%s])\n", call.label, call.index,
                   call.info.model, call.info.cameraId);
    }
}

void EndStreaming(const ChannelCall& call, const CloseMessages& messages) {
    const KvxHandle_t handle = call.entry.cameraHandle;
    KvxError_t status = call.sdk.KvxFeatureCommandRun(handle, "AcquisitionStop");
    // The format comes from the caller's CloseMessages, so its placeholders must match these
    // arguments in order: label, channel index as long long, status name, status number.
    if (status != KvxErrorSuccess)
        AdapterLog(__LINE__, messages.stopFailed, call.label, static_cast<long long>(call.index), StatusName(status),
                   status);
    status = call.sdk.KvxCaptureEnd(handle);
    if (status != KvxErrorSuccess)
        AdapterLog(__LINE__, messages.captureEndFailed, call.label, static_cast<long long>(call.index),
                   StatusName(status), status);
}

// Unlike StopChannelAcquisition, this leaves acquisitionStarted, the frame admission and the
// counters alone; they remain the caller's concern.
void CloseChannelCamera(const ChannelCall& call, const CloseMessages& messages, bool acquiring) {
    const KvxHandle_t handle = call.entry.cameraHandle;
    if (acquiring) EndStreaming(call, messages);
    // Flushing comes before revoking, so that no frame is still queued when its announcement is
    // withdrawn.
    if (call.sdk.KvxCaptureQueueFlush(handle) != KvxErrorSuccess)
        AdapterLog(__LINE__, messages.flushFailed, call.label, static_cast<long long>(call.index));
    // AllocateVideoBuffers refuses to resize records while framesAnnounced is set, so a failed
    // revoke leaves it set. Only a successful close below then clears it.
    if (call.sdk.KvxFrameRevokeAll(handle) == KvxErrorSuccess)
        call.entry.framesAnnounced = false;
    else
        AdapterLog(__LINE__, messages.revokeFailed, call.label, static_cast<long long>(call.index));
    CloseCameraHandle(call);
}

}  // namespace adapter
