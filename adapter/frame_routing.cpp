// frame_routing.cpp - the SDK's frame callback and the host threads' gate to the frame path.
#include "adapter/frame_routing.h"

#include "channel/frame_reception.h"
#include "diag/adapter_log.h"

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
ChannelEntry* ChannelOfFrame(const FrameLock&, const KvxFrame_t& frame) {
    const auto* context = static_cast<const FrameContext*>(frame.context[0]);
    if (!context) {
        AdapterLog(__LINE__, "%s: ERROR. Invalid context parameter.\n", kReceivedLabel);
        return nullptr;
    }
    // Both are replaced only under the frame mutex, which this thread holds.
    if (!g_adapterData || !g_kvxApi) {
        AdapterLog(__LINE__, "%s: ERROR. Invalid class pointer.\n", kReceivedLabel);
        return nullptr;
    }
    if (!g_adapterData->IsValidChannel(context->channelID)) {
        AdapterLog(__LINE__, "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.\n", kReceivedLabel,
                   static_cast<long long>(context->channelID), g_adapterData->count);
        return nullptr;
    }
    return &g_adapterData->entries[context->channelID];
}

class HostThreadsGate final : public FrameGate {
public:
    KvxFrameCallback FrameCallback() const override { return &FrameReceivedCallback; }

    bool Admit(KvxHandle_t camera) override {
        FrameLock lock(g_frameMutex);
        return StartedCameras.insert(camera).second;
    }
    void Refuse(KvxHandle_t camera) override {
        FrameLock lock(g_frameMutex);
        StartedCameras.erase(camera);
    }
    bool IsAdmitted(KvxHandle_t camera) override {
        FrameLock lock(g_frameMutex);
        return StartedCameras.count(camera) != 0;
    }
    size_t Waiting(const ChannelEntry& entry) override {
        FrameLock lock(g_frameMutex);
        return entry.frameQueue.Size(lock);
    }
    KvxFrame_t* Oldest(const ChannelEntry& entry) override {
        FrameLock lock(g_frameMutex);
        return entry.frameQueue.Front(lock);
    }
    void RemoveOldest(ChannelEntry& entry) override {
        FrameLock lock(g_frameMutex);
        entry.frameQueue.PopFront(lock);
    }
    void Discard(ChannelEntry& entry) override {
        FrameLock lock(g_frameMutex);
        entry.frameQueue.Clear(lock);
    }
};

}  // namespace

void KVX_CALL FrameReceivedCallback(KvxHandle_t cameraHandle, KvxHandle_t streamHandle, KvxFrame_t* frame) {
    try {
        if (!cameraHandle || !streamHandle || !frame) {
            AdapterLog(__LINE__, "%s: ERROR. Invalid KvxFrame_t.\n", kReceivedLabel);
            return;
        }
        FrameLock lock(g_frameMutex);
        if (StartedCameras.count(cameraHandle) == 0) {
            DropFrameOfStoppedCamera(cameraHandle, *frame);
            return;
        }
        ChannelEntry* entry = ChannelOfFrame(lock, *frame);
        if (!entry) return;
        ReceiveFrame(lock, *entry, cameraHandle, frame, *g_kvxApi, &FrameReceivedCallback);
    } catch (...) {
        // Nothing may reach the SDK's thread; the frame is dropped.
    }
}

FrameGate& HostFrameGate() {
    static HostThreadsGate gate;
    return gate;
}

bool WithdrawFrames(ChannelEntry& entry) {
    FrameLock lock(g_frameMutex, FrameLockWait());
    if (entry.cameraHandle) StartedCameras.erase(entry.cameraHandle);
    entry.frameQueue.Clear(lock);
    const bool started = entry.acquisitionStarted;
    entry.acquisitionStarted = false;
    return started;
}
