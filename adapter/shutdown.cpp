// shutdown.cpp - channel release, adapter shutdown and the exit handler.
#include "adapter/shutdown.h"

#include <cstdint>

#include "adapter/adapter_state.h"
#include "adapter/callback_prologue.h"
#include "adapter/frame_routing.h"
#include "adapter/host/callbacks.h"
#include "channel/camera_lifecycle.h"
#include "diag/adapter_log.h"
#include "platform/platform.h"

const CloseMessages kReleaseMessages = {"%s: channelID=%lld. KvxCaptureQueueFlush FAILED.\n",
                                        "%s: channelID=%lld. KvxFrameRevokeAll FAILED.\n",
                                        "%s: channelID=%lld. AcquisitionStop FAILED. Reason=%s (%d)\n",
                                        "%s: channelID=%lld. KvxCaptureEnd FAILED. Reason=%s (%d)\n"};

namespace {

constexpr CloseMessages kExitMessages = {"%s: channelID:%lld. KvxCaptureQueueFlush FAILED.\n",
                                         "%s: channelID:%lld. KvxFrameRevokeAll FAILED.\n",
                                         "%s: channelID:%lld. AcquisitionStop FAILED. Reason=%s (%d)\n",
                                         "%s: channelID:%lld. KvxCaptureEnd FAILED. Reason=%s (%d)\n"};

const CallbackSpec kReleaseSpec = {
    "ReleaseVideoChannel",
    "%s: WARNING: Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available cameras=%d",
};

bool AnyCameraOpen() {
    for (uint32_t i = 0; i < g_adapterData->count; ++i)
        if (g_adapterData->entries[i].cameraHandle) return true;
    return false;
}

// A camera's frames are withdrawn before it is closed, so that no frame of a revoked record is
// stored, handed out or queued again, and a later start prepares afresh on the next handle.
void CloseCamera(const ChannelCall& call, const CloseMessages& messages) {
    const bool acquiring = WithdrawFrames(call.entry);
    CloseChannelCamera(call, messages, acquiring);
}

uint32_t Release(const ChannelCall& call) {
    if (call.entry.cameraHandle) CloseCamera(call, kReleaseMessages);
    if (!AnyCameraOpen()) ShutdownAdapter();
    return 0;
}

void CloseOpenCameras(const char* label, const CloseMessages& messages) {
    if (!g_adapterData || !g_kvxApi) return;
    for (uint32_t i = 0; i < g_adapterData->count; ++i)
        if (g_adapterData->entries[i].cameraHandle) CloseCamera(TableChannel(label, nullptr, i, i), messages);
}

}  // namespace

uint32_t HOST_CALL ReleaseVideoChannel(char* errorText, int64_t channelID) {
    AdapterLog(__LINE__, "%s: channelID=%lld\n", kReleaseSpec.label, static_cast<long long>(channelID));
    return RunChannelCallback(kReleaseSpec, errorText, channelID, {}, Release);
}

void EndPreviousStart(const char* label) {
    CloseOpenCameras(label, kReleaseMessages);
    // The previous start is ended before its table goes, so that no buffer the SDK may still hold
    // is freed under it.
    if (g_kvxApi && g_kvxApi->IsLoaded()) g_kvxApi->KvxShutdown();
}

void ShutdownAdapter() {
    AdapterLog(__LINE__, "%s\n", "ShutdownAdapter");
    if (g_kvxApi) {
        // A binding that is not loaded has no entry points to call.
        if (g_kvxApi->IsLoaded()) g_kvxApi->KvxShutdown();
        ReplaceUnderFrameLock(g_kvxApi, {});
    }
    // After the SDK stopped, so that no frame buffer is freed while the SDK may still fill it;
    // under the frame mutex, so that a late frame callback never reads a freed table.
    ReplaceUnderFrameLock(g_adapterData, {});
    g_transformApi.reset();
    CloseLog();
}

void Exit() {
    try {
        if (platform::ProcessIsTerminating()) {
            // Every other thread is gone, perhaps inside one of our locks or the SDK's, and the
            // SDK, loaded after the adapter, is detached already: nothing is called, freed or
            // locked; only the log is closed.
            LogAtProcessEnd();
            AdapterLog(__LINE__, "%s\n", "Exit");
            AdapterLog(__LINE__, "%s: INFO: The process ends. No SDK call, nothing freed.\n", "Exit");
            CloseLog();
            return;
        }
        g_exitHandlerRunning = true;
        AdapterLog(__LINE__, "%s\n", "Exit");
        CloseOpenCameras("Exit", kExitMessages);
        ShutdownAdapter();
        g_exitHandlerRunning = false;
    } catch (...) {
        // Nothing can be reported while the library is being unloaded.
        g_exitHandlerRunning = false;
    }
}
