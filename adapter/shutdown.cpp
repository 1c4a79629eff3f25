// shutdown.cpp - channel release, adapter shutdown and the exit handler.
#include "adapter/shutdown.h"

#include <cstdint>
#include <mutex>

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
// False, with nothing closed, when the exit handler's bounded wait for the frame mutex ran out.
bool CloseCamera(const ChannelCall& call, const CloseMessages& messages) {
    const bool capturing = call.entry.Capturing();
    if (!WithdrawChannel(call, FrameLockWait())) return false;
    CloseChannelCamera(call, messages, capturing);
    return true;
}

// False when a camera could not be withdrawn; the cameras after it stay open.
bool CloseOpenCameras(const char* label, const CloseMessages& messages) {
    if (!g_session) return true;
    const CAdapterData& table = g_session->Table();
    for (uint32_t i = 0; i < table.count; ++i)
        if (table.entries[i].cameraHandle && !CloseCamera(TableChannel(label, nullptr, i, i), messages)) return false;
    return true;
}

// The exit handler's rule: it touches the session only while it holds the API mutex and gets the
// frame mutex in time; else another thread may still use the session, which is left as it is to
// the process's end (or to the unload), told in the log while the log can still be written. At an
// unload the thread also comes back into the adapter's code: where the platform can, the library
// stays mapped for it (on Windows; glibc unmaps it whatever the handler does, and a host thread
// that returns into it then faults).
void LeaveToTheEnd(const char* holder) {
    AdapterLog(__LINE__, "%s: %s still held by another thread. Nothing is closed or freed.\n", "Exit", holder);
    g_sessionLeft = true;
    (void)platform::KeepOwnModuleMapped();
}

}  // namespace

uint32_t HOST_CALL ReleaseVideoChannel(char* errorText, int64_t channelID) {
    AdapterLog(__LINE__, "%s: channelID=%lld\n", kReleaseSpec.label, static_cast<long long>(channelID));
    // The shutdown comes after the release's steps, so that it never takes the session from
    // under the ChannelCall that points into it.
    return RunChannelCallback(
        kReleaseSpec, errorText, channelID, {},
        [](const ChannelCall& call) {
            if (call.entry.cameraHandle) (void)CloseCamera(call, kReleaseMessages);  // waits as long as it takes
            return uint32_t{0};
        },
        prologue_detail::RefusedWithFailure,
        [] {
            if (!AnyCameraOpen(g_session->Table())) ShutdownAdapter();
        });
}

void EndPreviousStart(const char* label) {
    (void)CloseOpenCameras(label, kReleaseMessages);  // a host thread waits as long as it takes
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
            // The process-wide state is never destroyed, so leaving it is all there is to do.
            LogAtProcessEnd();
            return;
        }
        if (g_sessionLeft) return;
        g_exitHandlerRunning = true;
        // A host thread inside a callback (its `main` returned meanwhile, or it unloads the
        // library under its own callback) holds the API mutex for as long as the callback runs.
        std::unique_lock<std::mutex> api = TakeApiMutex(FrameLockWait());
        if (!api.owns_lock()) {
            LeaveToTheEnd("The API mutex is");
        } else {
            AdapterLog(__LINE__, "%s\n", "Exit");
            // A frame callback holds the frame mutex only briefly, unless its thread is stuck (in
            // the loader's lock at unload, say).
            if (!CloseOpenCameras("Exit", kExitMessages) || (g_session && !g_session->Withdraw(FrameLockWait())))
                LeaveToTheEnd("The frame mutex is");
            else
                ShutdownAdapter();
        }
        g_exitHandlerRunning = false;
    } catch (...) {
        // Nothing can be reported while the library is being unloaded.
        g_exitHandlerRunning = false;
    }
}

}  // namespace adapter
