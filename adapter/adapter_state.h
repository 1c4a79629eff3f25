// adapter_state.h - the adapter's process-wide objects.
//
// Two kinds. What exists from the library's load on (the API mutex and the frame exchange) lives
// in one static record, created in that order. What a start creates (both bindings and the camera
// table) is one AdapterSession behind one pointer, installed and removed whole. Neither the record
// nor the pointer is ever destroyed: a thread still inside the adapter when the process ends (or
// a delivery thread the process end stopped inside a lock) may still use them, and what they hold
// is given back by the exit handler's shutdown, when it may be.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "adapter/session.h"
#include "channel/channel_call.h"
#include "channel/frame_exchange.h"
#include "sdk/kvx_api.h"

namespace adapter {

// The SDK's frame callback: hands every frame to the exchange, and lets nothing reach the SDK's
// delivery thread.
void KVX_CALL FrameReceivedCallback(KvxHandle_t cameraHandle, KvxHandle_t streamHandle, KvxFrame_t* frame);

struct LoadTimeState {
    // Serialises GetVideoChannel and every host callback; never taken twice by one thread.
    std::mutex apiMutex;
    // What the host threads share with the delivery threads, under the frame mutex it owns;
    // taken after the API mutex.
    FrameExchange frames{&FrameReceivedCallback};
};
extern LoadTimeState& g_loaded;

// The session of the current start, or null. Replaced under the API mutex, never changed in
// place; the delivery threads never read it.
extern std::unique_ptr<AdapterSession>& g_session;

// A new session for a start from `sdkHome`, which installs its channels into the exchange.
std::unique_ptr<AdapterSession> NewSession(const std::filesystem::path& sdkHome);
// Installs `next` (null: none); the old session, withdrawn from the exchange, is destroyed
// after it. Safe in the exit handler.
void ReplaceSession(std::unique_ptr<AdapterSession> next);

// Channel `index` of the session's table, for an operation of channel/. Only while a session
// exists and `index` is a valid channel.
ChannelCall TableChannel(const char* label, char* errorText, int64_t channelID, uint32_t index);

// The API mutex, waited for as long as it takes (0) or at most `wait`; the lock owns it only when
// it was taken in time.
std::unique_lock<std::mutex> TakeApiMutex(std::chrono::milliseconds wait);

// How long the work shared with the exit handler waits for the frame mutex (and the exit handler
// for the API mutex): as long as it takes, but bounded while the exit handler runs, which may hold
// the loader's lock at unload or find a host thread still inside a callback.
std::chrono::milliseconds FrameLockWait();
// Set by the exit handler for its run.
extern std::atomic<bool> g_exitHandlerRunning;
// Set when the exit handler left the session to a thread still inside the adapter, until the next
// initialisation: the handler, registered once by every initialisation, runs as often at the
// unload or the process's end, and its later runs leave at once what the first one left.
extern std::atomic<bool> g_sessionLeft;

}  // namespace adapter
