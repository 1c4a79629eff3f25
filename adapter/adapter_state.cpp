// adapter_state.cpp - definitions of the process-wide objects, in their order of creation.
#include "adapter/adapter_state.h"

// One translation unit keeps the creation order (and so the reverse destruction order) fixed.
std::set<KvxHandle_t> StartedCameras;
std::mutex g_apiMutex;
FrameMutex g_frameMutex;

std::unique_ptr<CAdapterData> g_adapterData;
std::unique_ptr<CKorvelAPIAccess> g_kvxApi;
std::unique_ptr<CQLIImageTransformAPIAccess> g_transformApi;

std::atomic<bool> g_exitHandlerRunning{false};

std::chrono::milliseconds FrameLockWait() {
    // Long beyond any frame callback's stay under the mutex, short beside a host's patience.
    constexpr std::chrono::milliseconds kExitHandlerWait{2000};
    return g_exitHandlerRunning.load() ? kExitHandlerWait : std::chrono::milliseconds{0};
}

const char* const kAdapterBuildTag = VELMIRA_BUILD_TAG;

ChannelCall TableChannel(const char* label, char* errorText, int64_t channelID, uint32_t index) {
    return ChannelCall{label,
                       errorText,
                       channelID,
                       index,
                       g_adapterData->entries[index],
                       g_adapterData->cameraInfos[index],
                       *g_kvxApi,
                       g_transformApi.get()};
}
