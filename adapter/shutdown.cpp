// shutdown.cpp - channel release, adapter shutdown and the exit handler.
#include "adapter/shutdown.h"

#include <cstdint>

#include "adapter/adapter_state.h"
#include "adapter/callback_prologue.h"
#include "adapter/callbacks.h"
#include "channel/camera_lifecycle.h"
#include "diag/adapter_log.h"
#include "platform/platform.h"

namespace adapter {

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

bool AnyCameraOpen(const CAdapterData& table) {
    for (uint32_t i = 0; i < table.count; ++i)
        if (table.entries[i].cameraHandle) return true;
    return false;
}

// A camera's frames are withdrawn before it is closed, so that no frame of a revoked record is
// stored, handed out or queued again, and a later start prepares afresh on the next handle.
void CloseCamera(const ChannelCall& call, const CloseMessages& messages) {
    CloseChannelCamera(call, messages, WithdrawChannel(call, FrameLockWait()));
}

void CloseOpenCameras(const char* label, const CloseMessages& messages) {
    if (!g_session) return;
    const CAdapterData& table = g_session->Table();
    for (uint32_t i = 0; i < table.count; ++i)
        if (table.entries[i].cameraHandle) CloseCamera(TableChannel(label, nullptr, i, i), messages);
}

}  // namespace

uint32_t HOST_CALL ReleaseVideoChannel(char* errorText, int64_t channelID) {
    AdapterLog(__LINE__, "%s: channelID=%lld\n", kReleaseSpec.label, static_cast<long long>(channelID));
    // The shutdown comes after the release's steps, so that it never takes the session from
    // under the ChannelCall that points into it.
    return RunChannelCallback(
        kReleaseSpec, errorText, channelID, {},
        [](const ChannelCall& call) {
            if (call.entry.cameraHandle) CloseCamera(call, kReleaseMessages);
            return uint32_t{0};
        },
        prologue_detail::RefusedWithFailure,
        [] {
            if (!AnyCameraOpen(g_session->Table())) ShutdownAdapter();
        });
}

void EndPreviousStart(const char* label) {
    CloseOpenCameras(label, kReleaseMessages);
    // The previous start is ended before its table goes, so that no buffer the SDK may still hold
    // is freed under it.
    if (g_session && g_session->Sdk().IsLoaded()) g_session->Sdk().KvxShutdown();
}

void ShutdownAdapter() {
    AdapterLog(__LINE__, "%s\n", "ShutdownAdapter");
    // A binding that is not loaded has no entry points to call.
    if (g_session && g_session->Sdk().IsLoaded()) g_session->Sdk().KvxShutdown();
    // After the SDK stopped, so that no frame buffer is freed while the SDK may still fill it;
    // withdrawn from the exchange first, so that a late frame callback never reads a freed table.
    ReplaceSession(nullptr);
    CloseLog();
}

void Exit() {
    try {
        if (platform::ProcessIsTerminating()) {
            // Every other thread is gone, perhaps inside one of our locks, the SDK's, the C
            // runtime's file lock, the heap's or the clock's (a delivery thread stopped while it
            // logged a frame), and the SDK, loaded after the adapter, is detached already:
            // nothing is called, freed, locked or written, not even by the static destructors
            // that follow. The log, flushed at every entry, is closed by the process's end.
            LogAtProcessEnd();
            AbandonAtProcessEnd();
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

}  // namespace adapter
