// shutdown.cpp - channel release, adapter shutdown and the exit handler.
#include "adapter/shutdown.h"

#include <cstdint>
#include <mutex>

#include "adapter/adapter_state.h"
#include "adapter/error_text.h"
#include "adapter/host/callbacks.h"
#include "adapter/host_call_guard.h"
#include "diag/adapter_log.h"

namespace {

// The two operations that close cameras word their failure lines differently.
struct CloseMessages {
    const char* flushFailed;
    const char* revokeFailed;
};
constexpr CloseMessages kReleaseMessages = {"%s: channelID=%lld. KvxCaptureQueueFlush FAILED.\n",
                                            "%s: channelID=%lld. KvxFrameRevokeAll FAILED.\n"};
constexpr CloseMessages kExitMessages = {"%s: channelID:%lld. KvxCaptureQueueFlush FAILED.\n",
                                         "%s: channelID:%lld. KvxFrameRevokeAll FAILED.\n"};

// Flush, revoke, close; a failing step does not stop the next one.
void CloseChannelCamera(const char* label, const CloseMessages& messages, uint32_t i) {
    const KvxHandle_t handle = g_adapterData->entries[i].cameraHandle;
    if (g_kvxApi->KvxCaptureQueueFlush(handle) != KvxErrorSuccess)
        AdapterLog(__LINE__, messages.flushFailed, label, static_cast<long long>(i));
    if (g_kvxApi->KvxFrameRevokeAll(handle) != KvxErrorSuccess)
        AdapterLog(__LINE__, messages.revokeFailed, label, static_cast<long long>(i));
    CloseCameraHandle(label, i);
}

bool AnyCameraOpen() {
    for (uint32_t i = 0; i < g_adapterData->count; ++i)
        if (g_adapterData->entries[i].cameraHandle) return true;
    return false;
}

uint32_t ReleaseLocked(char* errorText, int64_t channelID) {
    const char* const label = "ReleaseVideoChannel";
    if (!g_kvxApi || !g_adapterData) {
        FormatErrorText(errorText, kHostTextSize, "%s: WARNING: Invalid class pointer.", label);
        AdapterLog(__LINE__, "%s\n", errorText);
        return 1;
    }
    if (!g_adapterData->IsValidChannel(channelID)) {
        FormatErrorText(errorText, kHostTextSize, "%s: ERROR. Invalid channelID=%lld. Available cameras=%d", label,
                        static_cast<long long>(channelID), g_adapterData->count);
        AdapterLog(__LINE__, "%s\n", errorText);
        return 1;
    }
    const uint32_t i = static_cast<uint32_t>(channelID);
    if (g_adapterData->entries[i].cameraHandle) CloseChannelCamera(label, kReleaseMessages, i);
    if (!AnyCameraOpen()) ShutdownAdapter();
    return 0;
}

}  // namespace

void CloseCameraHandle(const char* label, uint32_t i) {
    ChannelEntry& entry = g_adapterData->entries[i];
    const KvxCameraInfo& info = g_adapterData->cameraInfos[i];
    if (g_kvxApi->KvxCameraClose(entry.cameraHandle) == KvxErrorSuccess) {
        entry.cameraHandle = nullptr;
        AdapterLog(__LINE__, "%s: Camera CLOSED successfully. channelID %d (%s [%s])\n", label, i, info.model,
                   info.cameraId);
    } else {
        AdapterLog(__LINE__, "%s: KvxCameraClose FAILED. channelID %d (%s [%s])\n", label, i, info.model,
                   info.cameraId);
    }
}

uint32_t HOST_CALL ReleaseVideoChannel(char* errorText, int64_t channelID) {
    return GuardHostCall("ReleaseVideoChannel", errorText, uint32_t{1}, [&]() -> uint32_t {
        AdapterLog(__LINE__, "%s: channelID=%lld\n", "ReleaseVideoChannel", static_cast<long long>(channelID));
        std::lock_guard<std::mutex> lock(g_apiMutex);
        return GuardHostCall("ReleaseVideoChannel", errorText, uint32_t{1},
                             [&]() { return ReleaseLocked(errorText, channelID); });
    });
}

void ShutdownAdapter() {
    AdapterLog(__LINE__, "%s\n", "ShutdownAdapter");
    if (g_kvxApi) {
        // A binding that is not loaded has no entry points to call.
        if (g_kvxApi->IsLoaded()) g_kvxApi->KvxShutdown();
        g_kvxApi.reset();
    }
    // After the SDK stopped, so that no frame buffer is freed while the SDK may still fill it.
    g_adapterData.reset();
    g_transformApi.reset();
    CloseLog();
}

void Exit() {
    try {
        AdapterLog(__LINE__, "%s\n", "Exit");
        if (g_adapterData && g_kvxApi) {
            for (uint32_t i = 0; i < g_adapterData->count; ++i)
                if (g_adapterData->entries[i].cameraHandle) CloseChannelCamera("Exit", kExitMessages, i);
        }
        ShutdownAdapter();
    } catch (...) {
        // Nothing can be reported while the library is being unloaded.
    }
}
