// frame_routing.cpp - the SDK's frame callback: from a frame to its channel's queue.
#include "adapter/frame_routing.h"

#include "adapter/adapter_state.h"
#include "channel/frame_reception.h"
#include "diag/adapter_log.h"

namespace adapter {

namespace {

const char* const kReceivedLabel = "FrameReceivedCallback";

void DropFrameOfStoppedCamera(KvxHandle_t camera, const KvxFrame_t& frame) {
    AdapterLog(__LINE__,
               "%s: ERROR. We received a frame callback after StopAcquistion was called. We drop this frame and do "
               "not queue it again. Camera=0x%08X\n",
               kReceivedLabel, PrintedCamera(camera));
    if (frame.receiveStatus != KvxErrorSuccess) AdapterLog(__LINE__, "\t%s Frame incomplete.\n", kReceivedLabel);
}

// The channel the frame's context names, null (with its log line) when there is none.
ChannelEntry* ChannelOfFrame(const FrameLock&, const KvxFrame_t& frame) REQUIRES(g_loaded.frameMutex) {
    const auto* context = static_cast<const FrameContext*>(frame.context[0]);
    if (!context) {
        AdapterLog(__LINE__, "%s: ERROR. Invalid context parameter.\n", kReceivedLabel);
        return nullptr;
    }
    // The session is replaced only under the frame mutex, which this thread holds.
    if (!g_session) {
        AdapterLog(__LINE__, "%s: ERROR. Invalid class pointer.\n", kReceivedLabel);
        return nullptr;
    }
    const CAdapterData& table = g_session->Table();
    if (!table.IsValidChannel(context->channelID)) {
        AdapterLog(__LINE__, "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.\n", kReceivedLabel,
                   static_cast<long long>(context->channelID), table.count);
        return nullptr;
    }
    return &g_session->Table().entries[context->channelID];
}

}  // namespace

void KVX_CALL FrameReceivedCallback(KvxHandle_t cameraHandle, KvxHandle_t streamHandle, KvxFrame_t* frame) {
    try {
        if (!cameraHandle || !streamHandle || !frame) {
            AdapterLog(__LINE__, "%s: ERROR. Invalid KvxFrame_t.\n", kReceivedLabel);
            return;
        }
        FrameLock lock(g_loaded.frameMutex);
        if (g_loaded.startedCameras.count(cameraHandle) == 0) {
            DropFrameOfStoppedCamera(cameraHandle, *frame);
            return;
        }
        ChannelEntry* entry = ChannelOfFrame(lock, *frame);
        if (!entry) return;
        ReceiveFrame(lock, *entry, cameraHandle, frame, g_session->Sdk(), &FrameReceivedCallback);
    } catch (...) {
        // Nothing may reach the SDK's thread; the frame is dropped.
    }
}

}  // namespace adapter
