// acquisition.cpp - frame buffers, acquisition start and stop on one channel.
#include "channel/acquisition.h"

#include <algorithm>

#include "channel/camera_lifecycle.h"
#include "channel/feature_lookup.h"
#include "channel/host_image_type.h"
#include "diag/adapter_log.h"
#include "diag/error_text.h"
#include "sdk/pixel_format_name.h"
#include "sdk/status_name.h"

namespace adapter {

namespace {

const char* const kAllocateLabel = "AllocateVideoBuffers";

// Fewer records for larger frames keep the memory in flight bounded.
size_t FrameCountFor(uint32_t payloadSize) {
    if (payloadSize <= 0x100000) return 16;
    if (payloadSize <= 0x800000) return 8;
    return 4;
}

bool RecordsFit(const FrameRecords& frames, size_t count, uint32_t payloadSize) {
    if (frames.size() != count) return false;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].BufferSize() != payloadSize) return false;
    return true;
}

bool SizeRecords(const ChannelCall& call, uint32_t payloadSize) {
    FrameRecords& frames = call.entry.frames;
    frames.Resize(FrameCountFor(payloadSize));
    for (size_t i = 0; i < frames.size(); ++i) {
        FrameRecord& record = frames[i];
        if (record.BufferSize() != payloadSize && !record.ResizeBuffer(payloadSize)) {
            AdapterLog(__LINE__, "%s: ERROR. channelID=%lld. No memory for a frame buffer of %u bytes.\n",
                       kAllocateLabel, call.PrintedChannel(), payloadSize);
            return false;
        }
        record.SetContext(call.channelID, static_cast<uint32_t>(i));
    }
    return true;
}

// The conversion target of a colour format: width x height RGB8 pixels.
bool PrepareConversion(const ChannelCall& call) {
    const KvxHandle_t handle = call.entry.cameraHandle;
    int64_t width = 0, height = 0;
    if (call.sdk.KvxFeatureIntGet(handle, "Width", &width) != KvxErrorSuccess) return false;
    if (call.sdk.KvxFeatureIntGet(handle, "Height", &height) != KvxErrorSuccess) return false;
    if (width < 0 || height < 0 || width > UINT32_MAX || height > UINT32_MAX) {
        AdapterLog(__LINE__, "%s: ERROR. channelID=%lld. Image size %lld x %lld out of range.\n", kAllocateLabel,
                   call.PrintedChannel(), static_cast<long long>(width), static_cast<long long>(height));
        return false;
    }
    ConvertedImage& target = call.entry.convertedImage;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
    if (!target.Resize(bytes)) {
        AdapterLog(__LINE__, "%s: ERROR. channelID=%lld. No memory for a conversion buffer of %llu bytes.\n",
                   kAllocateLabel, call.PrintedChannel(), static_cast<unsigned long long>(bytes));
        return false;
    }
    const KvxError_t status = call.transform.KvxSetImageInfoFromPixelFormat(
        kKvxPixelFormatRgb8, static_cast<uint32_t>(width), static_cast<uint32_t>(height), target.Record());
    if (status != KvxErrorSuccess) {
        AdapterLog(__LINE__, "%s: ERROR. channelID=%lld. KvxSetImageInfoFromPixelFormat. Reason=%s (%d)\n",
                   kAllocateLabel, call.PrintedChannel(), StatusName(status), status);
        return false;
    }
    return true;
}

// KvxFrameRevokeAll after a failed start; its own failure is only logged.
void RevokeAfterFailure(const ChannelCall& call) {
    const KvxError_t status = RevokeRecords(call);
    if (status == KvxErrorSuccess) return;
    AdapterLog(__LINE__, "%s: ERROR. KvxFrameRevokeAll failed. ChannelID=%lld. Reason=%s (%d).\n", call.label,
               call.PrintedChannel(), StatusName(status), status);
}

bool AnnounceFrames(const ChannelCall& call) {
    ChannelEntry& entry = call.entry;
    for (size_t i = 0; i < entry.frames.size(); ++i) {
        const KvxError_t status = AnnounceRecord(call, entry.frames[i]);
        if (status == KvxErrorSuccess) continue;
        ReportFailure(call.errorText, "%s: ERROR. KvxFrameAnnounce failed. ChannelID=%lld. Reason=%s (%d).", call.label,
                      call.PrintedChannel(), StatusName(status), status);
        RevokeAfterFailure(call);
        return false;
    }
    AdapterLog(__LINE__, "%s: KvxFrameAnnounce success.\n", call.label);
    return true;
}

// A failed queueing undoes this start's capture: the engine it began is ended, the queue flushed
// and the frames revoked. A failed flush leaves the frames announced.
void UndoCaptureStart(const ChannelCall& call) {
    const KvxHandle_t handle = call.entry.cameraHandle;
    KvxError_t status = call.sdk.KvxCaptureEnd(handle);
    if (status != KvxErrorSuccess)
        AdapterLog(__LINE__, "%s: ERROR. KvxCaptureEnd failed. ChannelID=%lld. Reason=%s (%d).\n", call.label,
                   call.PrintedChannel(), StatusName(status), status);
    status = call.sdk.KvxCaptureQueueFlush(handle);
    if (status != KvxErrorSuccess) {
        AdapterLog(__LINE__, "%s: ERROR. KvxCaptureQueueFlush failed. ChannelID=%lld. Reason=%s (%d).\n", call.label,
                   call.PrintedChannel(), StatusName(status), status);
        return;
    }
    RevokeAfterFailure(call);
}

bool QueueFrames(const ChannelCall& call) {
    ChannelEntry& entry = call.entry;
    for (size_t i = 0; i < entry.frames.size(); ++i) {
        const KvxError_t status =
            call.sdk.KvxCaptureFrameQueue(entry.cameraHandle, entry.frames[i].Frame(), call.frames.FrameCallback());
        if (status == KvxErrorSuccess) continue;
        ReportFailure(call.errorText, "%s: ERROR. KvxCaptureFrameQueue failed. ChannelID=%lld. Reason=%s (%d).\n",
                      call.label, call.PrintedChannel(), StatusName(status), status);
        return false;
    }
    return true;
}

// Announcement, capture start and queueing; true when every frame is queued. The camera is
// admitted once its capture engine runs and before its first record is queued: a camera that
// streams already (the host ran "AcquisitionStart" itself, or an earlier host left it running)
// fills each record the moment it is queued, and a frame dropped for want of admission never
// comes back. `admitted` tells whether this call admitted it.
bool PrepareCapture(const ChannelCall& call, bool& admitted) {
    const KvxHandle_t handle = call.entry.cameraHandle;
    if (!AnnounceFrames(call)) return false;
    const KvxError_t status = call.sdk.KvxCaptureStart(handle);
    if (status != KvxErrorSuccess) {
        // What this start announced goes back, so that a later payload change is not refused
        // for records the SDK would otherwise still hold.
        ReportFailure(call.errorText, "%s: ERROR. KvxCaptureStart failed. ChannelID=%lld. Reason=%s (%d).", call.label,
                      call.PrintedChannel(), StatusName(status), status);
        RevokeAfterFailure(call);
        return false;
    }
    AdapterLog(__LINE__, "%s: KvxCaptureStart success. ChannelID=%lld Camera=0x%08X\n", call.label,
               call.PrintedChannel(), PrintedCamera(handle));
    admitted = call.frames.Admit(handle);
    if (QueueFrames(call)) return true;
    // Frames stored meanwhile belong to records about to be revoked.
    if (admitted) call.frames.Refuse(handle);
    admitted = false;
    call.frames.Discard(call.entry);
    UndoCaptureStart(call);
    return false;
}

// The camera's frames are admitted before the command runs, so that none that arrives between
// the command and the admission is lost; a failed command takes back the admission only when
// this call made it (here or in the preparation before it).
bool RunAcquisitionStart(const ChannelCall& call, bool admittedByThisCall) {
    const KvxHandle_t handle = call.entry.cameraHandle;
    AdapterLog(__LINE__, "%s: KvxCaptureFrameQueue success.\n", call.label);
    const bool admittedNow = call.frames.Admit(handle) || admittedByThisCall;
    const KvxError_t status = call.sdk.KvxFeatureCommandRun(handle, "AcquisitionStart");
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText, "%s: ERROR. AcquisitionStart failed. ChannelID=%lld. Reason=%s (%d).", call.label,
                      call.PrintedChannel(), StatusName(status), status);
        if (admittedNow) call.frames.Refuse(handle);
        return false;
    }
    AdapterLog(__LINE__, "%s: KvxFeatureCommandRun->AcquisitionStart success.\n", call.label);
    return true;
}

bool FireSoftwareTrigger(const ChannelCall& call) {
    const KvxError_t status = call.sdk.KvxFeatureCommandRun(call.entry.cameraHandle, "TriggerSoftware");
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText, "%s: ERROR. TriggerSoftware failed. ChannelID=%lld. Reason=%s (%d).", call.label,
                      call.PrintedChannel(), StatusName(status), status);
        return false;
    }
    AdapterLog(__LINE__, "%s: KvxFeatureCommandRun->TriggerSoftware success.\n", call.label);
    return true;
}

// A stop step, reported under the line of the step that names it; its failure ends the stop with
// result 1.
bool StopStep(const ChannelCall& call, unsigned line, KvxError_t status, const char* failure) {
    if (status == KvxErrorSuccess) return true;
    ReportFailureAt(line, call.errorText, failure, call.label, call.PrintedChannel(), StatusName(status), status);
    return false;
}

// An SDK that serves its stream's counters by these names (the Aravis home does) has them logged
// beside the adapter's own counts; for any other nothing more is asked or logged.
void LogStreamCounters(const ChannelCall& call) {
    const char* const names[] = {"StreamMissingPackets", "StreamResentPackets", "StreamFailedFrames"};
    int64_t values[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        const FeatureRecord* feature = FindFeature(call.entry, names[i]);
        if (feature == nullptr || feature->featureDataType != KvxFeatureDataInt) return;
        if (call.sdk.KvxFeatureIntGet(call.entry.cameraHandle, names[i], &values[i]) != KvxErrorSuccess) return;
    }
    AdapterLog(__LINE__, "%s. channelID=%d MissingPackets=%lld ResentPackets=%lld FramesGivenUp=%lld (the SDK's)\n",
               call.label, call.index, static_cast<long long>(values[0]), static_cast<long long>(values[1]),
               static_cast<long long>(values[2]));
}

}  // namespace

bool AllocateVideoBuffers(const ChannelCall& call, uint32_t cameraCount) {
    AdapterLog(__LINE__, "%s: channelID=%lld\n", kAllocateLabel, call.PrintedChannel());
    ChannelEntry& entry = call.entry;
    const KvxHandle_t handle = entry.cameraHandle;
    uint32_t payloadSize = 0;
    if (call.sdk.KvxPayloadSizeGet(handle, &payloadSize) != KvxErrorSuccess) {
        AdapterLog(__LINE__, "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.\n", kAllocateLabel,
                   call.PrintedChannel(), cameraCount);
        return false;
    }
    // Records the SDK holds must neither move nor change size under it.
    if (entry.RecordsHeld() && !RecordsFit(entry.frames, FrameCountFor(payloadSize), payloadSize)) {
        AdapterLog(__LINE__,
                   "%s: ERROR. channelID=%lld. The payload size changed to %u bytes while the SDK holds the frame "
                   "buffers. Stop the acquisition first.\n",
                   kAllocateLabel, call.PrintedChannel(), payloadSize);
        return false;
    }
    if (!SizeRecords(call, payloadSize)) return false;

    const char* entryName = nullptr;
    KvxError_t status = call.sdk.KvxFeatureEnumGet(handle, "PixelFormat", &entryName);
    if (status != KvxErrorSuccess) {
        AdapterLog(__LINE__, "%s: ERROR. channelID=%lld. KvxFeatureEnumGet 'PixelFormat'. Reason=%s (%d)\n",
                   kAllocateLabel, call.PrintedChannel(), StatusName(status), status);
        return false;
    }
    int64_t code = 0;
    status = call.sdk.KvxFeatureEnumAsInt(handle, "PixelFormat", entryName, &code);
    if (status != KvxErrorSuccess) {
        AdapterLog(__LINE__, "%s: ERROR. channelID=%lld. KvxFeatureEnumAsInt 'PixelFormat'. Reason=%s (%d)\n",
                   kAllocateLabel, call.PrintedChannel(), StatusName(status), status);
        return false;
    }
    const uint32_t pixelFormat = static_cast<uint32_t>(code);
    AdapterLog(__LINE__, "%s: Incoming video format: %s Channel: %d Camera: 0x%08X\n", kAllocateLabel,
               PixelFormatName(pixelFormat), call.index, PrintedCamera(handle));
    if (IsMonoFormat(pixelFormat)) {
        entry.convertedImage.Release();
        return true;
    }
    return PrepareConversion(call);
}

uint32_t StartChannelAcquisition(const ChannelCall& call, uint32_t cameraCount) {
    ChannelEntry& entry = call.entry;
    if (!AllocateVideoBuffers(call, cameraCount)) {
        ReportFailure(call.errorText, "%s: ERROR. AllocVideoBuffers failed.", call.label);
        return 1;
    }
    bool preparedNow = false;
    bool admitted = false;
    if (!entry.Capturing()) {
        if (!PrepareCapture(call, admitted)) return 1;
        BeginCapturing(entry);
        preparedNow = true;
    }
    // In manual mode the command runs once per preparation, and again while a failed one left the
    // camera's frames refused: else no frame could ever arrive.
    const bool manual = entry.triggerMode == kTriggerModeManual;
    bool started = false;
    if (!manual || preparedNow || !call.frames.IsAdmitted(entry.cameraHandle))
        started = RunAcquisitionStart(call, admitted);
    if (!manual) return started ? 0 : 1;
    const bool fired = FireSoftwareTrigger(call);
    // A manual start asks for one image: it succeeded only when the trigger fired for a camera
    // whose frames are stored. Else no image of it can arrive (a further start fires again).
    return fired && call.frames.IsAdmitted(entry.cameraHandle) ? 0 : 1;
}

uint32_t StopChannelAcquisition(const ChannelCall& call) {
    ChannelEntry& entry = call.entry;
    const KvxHandle_t handle = entry.cameraHandle;
    if (!StopStep(call, __LINE__, call.sdk.KvxFeatureCommandRun(handle, "AcquisitionStop"),
                  "%s: ERROR. AcquisitionStop command failed. channelID=%lld. Reason=%s (%d)."))
        return 1;
    call.frames.Refuse(handle);
    AdapterLog(__LINE__, "%s. channelID=%d Camera: 0x%08X\n", call.label, call.index, PrintedCamera(handle));
    if (!StopStep(call, __LINE__, call.sdk.KvxCaptureEnd(handle),
                  "%s: ERROR. KvxCaptureEnd failed. channelID=%lld. Reason=%s (%d).") ||
        !StopStep(call, __LINE__, call.sdk.KvxCaptureQueueFlush(handle),
                  "%s: ERROR. KvxCaptureQueueFlush failed. channelID=%lld. Reason=%s (%d).") ||
        !StopStep(call, __LINE__, RevokeRecords(call),
                  "%s: ERROR. KvxFrameRevokeAll failed. channelID=%lld. Reason=%s (%d)."))
        return 1;
    call.frames.Discard(entry);
    EndCapturing(entry);
    // No frame of this camera reaches the counters since it was refused.
    const FrameCounts counts = call.frames.TakeCounts(entry);
    AdapterLog(__LINE__, "%s. channelID=%d FramesReceived=%u (Complete=%u, Incomplete=%u)\n", call.label, call.index,
               counts.complete + counts.incomplete, counts.complete, counts.incomplete);
    LogStreamCounters(call);
    return 0;
}

}  // namespace adapter
