// camera_lifecycle.cpp - a channel's camera from its opening to its close, and every change of its state.
#include "channel/camera_lifecycle.h"

#include "channel/command_completion.h"
#include "diag/adapter_log.h"
#include "diag/error_text.h"
#include "sdk/status_name.h"

namespace adapter {

namespace {
// How long a GigE Vision camera may take to negotiate its packet size.
constexpr long long kPacketSizeTimeoutMs = 2000;
}  // namespace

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

bool OpenCameraToExamine(const ChannelCall& call) {
    KvxHandle_t handle = nullptr;
    const KvxError_t status = call.sdk.KvxCameraOpen(call.info.cameraId, KvxAccessModeFull, &handle);
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText, "%s: ERROR. Error while opening camera. ChannelID=%d. Reason=%s (%d)", call.label,
                      call.index, StatusName(status), status);
        return false;
    }
    AdapterLog(__LINE__, "%s: Camera OPENED successfully. channelID %d (%s [%s])\n", call.label, call.index,
               call.info.model, call.info.cameraId);
    call.entry.cameraHandle = handle;
    return true;
}

void CloseExaminedCamera(const ChannelCall& call) {
    const KvxError_t status = call.sdk.KvxCameraClose(call.entry.cameraHandle);
    if (status == KvxErrorSuccess) {
        call.entry.cameraHandle = nullptr;
        AdapterLog(__LINE__, "%s: Camera CLOSED successfully. channelID %d (%s [%s])\n", call.label, call.index,
                   call.info.model, call.info.cameraId);
        return;
    }
    ReportFailure(call.errorText, "%s: ERROR. Error while closing camera. ChannelID=%d. Reason=%s (%d)", call.label,
                  call.index, StatusName(status), status);
}

KvxError_t AnnounceRecord(const ChannelCall& call, FrameRecord& record) {
    const KvxError_t status = call.sdk.KvxFrameAnnounce(call.entry.cameraHandle, record.Frame(), kKvxFrameSize);
    if (status == KvxErrorSuccess) call.entry.framesAnnounced = true;
    return status;
}

KvxError_t RevokeRecords(const ChannelCall& call) {
    const KvxError_t status = call.sdk.KvxFrameRevokeAll(call.entry.cameraHandle);
    if (status == KvxErrorSuccess) call.entry.framesAnnounced = false;
    return status;
}

void BeginCapturing(ChannelEntry& entry) { entry.acquisitionStarted = true; }
void EndCapturing(ChannelEntry& entry) { entry.acquisitionStarted = false; }

bool WithdrawChannel(const ChannelCall& call, std::chrono::milliseconds wait) {
    // Whether the camera was still admitted does not matter here: a capture whose start command
    // failed is refused and still streams into its engine.
    if (!call.frames.Withdraw(call.entry.cameraHandle, call.entry, wait).done) return false;
    EndCapturing(call.entry);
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

void CloseChannelCamera(const ChannelCall& call, const CloseMessages& messages, bool acquiring) {
    const KvxHandle_t handle = call.entry.cameraHandle;
    if (acquiring) EndStreaming(call, messages);
    if (call.sdk.KvxCaptureQueueFlush(handle) != KvxErrorSuccess)
        AdapterLog(__LINE__, messages.flushFailed, call.label, static_cast<long long>(call.index));
    if (RevokeRecords(call) != KvxErrorSuccess)
        AdapterLog(__LINE__, messages.revokeFailed, call.label, static_cast<long long>(call.index));
    CloseCameraHandle(call);
}

void GigEAdjustPacketSize(CKorvelAPIAccess& sdk, KvxHandle_t cameraHandle) {
    const char* const label = "GigEAdjustPacketSize";
    const char* const command = "GVSPAdjustPacketSize";
    KvxCameraInfo info = {};
    if (sdk.KvxCameraInfoQueryByHandle(cameraHandle, &info, kKvxCameraInfoSize) != KvxErrorSuccess ||
        info.streamCount == 0 || !info.streams) {
        AdapterLog(__LINE__, "%s: StreamCount=0\n", label);
        return;
    }
    // The command and the packet-size feature live on the stream, not on the camera.
    KvxHandle_t stream = info.streams[0];
    if (sdk.KvxFeatureCommandRun(stream, command) != KvxErrorSuccess) return;

    if (AwaitCommandDone(sdk, stream, command, kPacketSizeTimeoutMs) == CommandCompletion::kTimedOut)
        AdapterLog(__LINE__, "%s: ERROR. Timeout exceeded. Feature='%s'.\n", label, command);

    int64_t value = 0;
    sdk.KvxFeatureIntGet(stream, "GVSPPacketSize", &value);  // read whatever way the wait ended
    AdapterLog(__LINE__, "%s: GVSPAdjustPacketSize set to %lld\n", label, static_cast<long long>(value));
}

}  // namespace adapter
