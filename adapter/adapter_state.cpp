// adapter_state.cpp - definitions of the process-wide objects, in their order of creation, and
// the SDK's frame callback that reaches the exchange among them.
#include "adapter/adapter_state.h"

#include <utility>

namespace adapter {

// One translation unit keeps the creation order (and so the reverse destruction order) fixed.
LoadTimeState g_loaded;
std::unique_ptr<AdapterSession> g_session;
std::atomic<bool> g_exitHandlerRunning{false};

const char* const kAdapterBuildTag = VELMIRA_BUILD_TAG;

void KVX_CALL FrameReceivedCallback(KvxHandle_t cameraHandle, KvxHandle_t streamHandle, KvxFrame_t* frame) {
    try {
        g_loaded.frames.Deliver(cameraHandle, streamHandle, frame);
    } catch (...) {
        // Nothing may reach the SDK's thread; the frame is dropped.
    }
}

std::unique_ptr<AdapterSession> NewSession(const std::filesystem::path& sdkHome) {
    return std::make_unique<AdapterSession>(sdkHome, g_loaded.frames);
}

void ReplaceSession(std::unique_ptr<AdapterSession> next) {
    std::swap(g_session, next);
    next.reset();
}

ChannelCall TableChannel(const char* label, char* errorText, int64_t channelID, uint32_t index) {
    AdapterSession& session = *g_session;
    return ChannelCall{label,
                       errorText,
                       channelID,
                       index,
                       session.Table().entries[index],
                       session.Table().cameraInfos[index],
                       session.Sdk(),
                       session.Transform(),
                       g_loaded.frames};
}

void AbandonAtProcessEnd() {
    (void)g_session.release();
    g_loaded.frames.AbandonAtProcessEnd();
}

std::chrono::milliseconds FrameLockWait() {
    // Long beyond any frame callback's stay under the mutex, short beside a host's patience.
    constexpr std::chrono::milliseconds kExitHandlerWait{2000};
    return g_exitHandlerRunning.load() ? kExitHandlerWait : std::chrono::milliseconds{0};
}

}  // namespace adapter
