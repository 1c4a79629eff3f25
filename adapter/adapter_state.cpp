// adapter_state.cpp - definitions of the process-wide objects, in their order of creation, and
// the SDK's frame callback that reaches the exchange among them.
#include "adapter/adapter_state.h"

#include <new>
#include <thread>
#include <utility>

namespace adapter {

namespace {

// Storage whose object is made at load and never destroyed: no static destructor runs for it.
template <typename T>
class Lasting {
public:
    Lasting() { new (bytes_) T(); }
    T& Get() { return *std::launder(reinterpret_cast<T*>(bytes_)); }

private:
    alignas(T) unsigned char bytes_[sizeof(T)];
};

Lasting<LoadTimeState> g_loadedStorage;
Lasting<std::unique_ptr<AdapterSession>> g_sessionStorage;

}  // namespace

// One translation unit keeps the creation order fixed.
LoadTimeState& g_loaded = g_loadedStorage.Get();
std::unique_ptr<AdapterSession>& g_session = g_sessionStorage.Get();
std::atomic<bool> g_exitHandlerRunning{false};
std::atomic<bool> g_sessionLeft{false};

void KVX_CALL FrameReceivedCallback(KvxHandle_t cameraHandle, KvxHandle_t streamHandle, KvxFrame_t* frame) {
    try {
        g_loaded.frames.Deliver(cameraHandle, streamHandle, frame);
    } catch (...) {
        // Nothing may reach the SDK's thread; the frame is dropped.
    }
}

std::unique_ptr<AdapterSession> NewSession(const std::filesystem::path& sdkHome) {
    return std::make_unique<AdapterSession>(sdkHome, g_loaded.frames, &FrameLockWait);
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

std::unique_lock<std::mutex> TakeApiMutex(std::chrono::milliseconds wait) {
    if (wait.count() <= 0) return std::unique_lock<std::mutex>(g_loaded.apiMutex);
    // Polled, as the frame mutex's bounded wait is: the sanitizers know every plain mutex call.
    const auto until = std::chrono::steady_clock::now() + wait;
    std::unique_lock<std::mutex> lock(g_loaded.apiMutex, std::try_to_lock);
    while (!lock.owns_lock() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        (void)lock.try_lock();
    }
    return lock;
}

std::chrono::milliseconds FrameLockWait() {
    // Long beyond any frame callback's stay under the mutex, short beside a host's patience.
    constexpr std::chrono::milliseconds kExitHandlerWait{2000};
    return g_exitHandlerRunning.load() ? kExitHandlerWait : std::chrono::milliseconds{0};
}

}  // namespace adapter
