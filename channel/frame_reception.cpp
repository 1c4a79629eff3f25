// frame_reception.cpp - storing a complete frame, giving an incomplete one back.
#include "channel/frame_reception.h"

#include "diag/adapter_log.h"
#include "sdk/status_name.h"

namespace adapter {

namespace {
// Sorts each delivered frame by its receive status, with the caller already holding the frame
// mutex. A complete frame is counted and queued for the host; an incomplete one is counted and
// handed straight back to the SDK.
const char* const kLabel = "FrameReceivedCallback";
}  // namespace

void ReceiveFrame(const FrameLock& lock, ChannelEntry& entry, KvxHandle_t camera, KvxFrame_t* frame,
                  CKorvelAPIAccess& sdk, KvxFrameCallback callback) {
    const auto* context = static_cast<const FrameContext*>(frame->context[0]);
    // Incomplete frames never enter the queue, so the host cannot fetch one.
    if (frame->receiveStatus != KvxErrorSuccess) {
        AdapterLog(__LINE__, "%s: Frame incomplete (%d). Requeueing...\n", kLabel, frame->receiveStatus);
        entry.frameCounters.CountIncomplete(lock);
        // The same callback goes along, so the frame's next delivery is announced again. A failure
        // here is only logged.
        const KvxError_t status = sdk.KvxCaptureFrameQueue(camera, frame, callback);
        if (status != KvxErrorSuccess)
            AdapterLog(__LINE__, "%s: Error while requeueing, Reason=%s (%d)\n", kLabel, StatusName(status), status);
        return;
    }
    entry.frameCounters.CountComplete(lock);
    // Only the pointer is stored, and this path does not requeue the frame.
    entry.frameQueue.Append(lock, frame);
    AdapterLog(__LINE__, "%s: Frame stored in FIFO. channelID=%lld, BufferID=%d, FrameID=%llu, Frame timestamp=%llu\n",
               kLabel, static_cast<long long>(context->channelID), context->bufferID,
               static_cast<unsigned long long>(frame->frameID), static_cast<unsigned long long>(frame->timestamp));
}

}  // namespace adapter
