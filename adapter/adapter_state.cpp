// adapter_state.cpp - definitions of the process-wide objects, in their order of creation.
#include "adapter/adapter_state.h"

#include <new>
#include <utility>

#include "adapter/frame_routing.h"

namespace adapter {

// One translation unit keeps the creation order (and so the reverse destruction order) fixed.
LoadTimeState g_loaded;
std::unique_ptr<AdapterSession> g_session;
std::atomic<bool> g_exitHandlerRunning{false};

const char* const kAdapterBuildTag = VELMIRA_BUILD_TAG;

// Handing the path the set's address reads nothing of it: the path locks for every access.
std::unique_ptr<AdapterSession> NewSession(const std::filesystem::path& sdkHome) NO_THREAD_SAFETY_ANALYSIS {
    return std::make_unique<AdapterSession>(
        sdkHome, FramePath(g_loaded.frameMutex, g_loaded.startedCameras, &FrameReceivedCallback));
}

void ReplaceSession(std::unique_ptr<AdapterSession> next) {
    {
        FrameLock lock(g_loaded.frameMutex, FrameLockWait());
        std::swap(g_session, next);
    }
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
                       &session.Transform()};
}

void AbandonAtProcessEnd() NO_THREAD_SAFETY_ANALYSIS {
    (void)g_session.release();
    // A fresh, empty set over the old one: the old one's nodes are never freed, and the empty
    // one's destructor frees nothing. No other thread runs any more.
    new (&g_loaded.startedCameras) StartedCameraSet();
}

std::chrono::milliseconds FrameLockWait() {
    // Long beyond any frame callback's stay under the mutex, short beside a host's patience.
    constexpr std::chrono::milliseconds kExitHandlerWait{2000};
    return g_exitHandlerRunning.load() ? kExitHandlerWait : std::chrono::milliseconds{0};
}

}  // namespace adapter
