// adapter_state.h - the adapter's process-wide objects.
//
// Two kinds. What exists from the library's load on (the set of started cameras, the API mutex,
// the frame mutex) lives in one static record, created in that order and destroyed in reverse.
// What a start creates (both bindings and the camera table) is one AdapterSession behind one
// pointer, installed and removed whole.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "adapter/session.h"
#include "channel/channel_call.h"
#include "channel/frame_path.h"
#include "channel/frame_queue.h"
#include "platform/thread_safety.h"

namespace adapter {

struct LoadTimeState {
    // Camera handles whose frames are stored: the frame callback drops every other camera's.
    StartedCameraSet startedCameras GUARDED_BY(frameMutex);
    // Serialises GetVideoChannel and every host callback; never taken twice by one thread.
    std::mutex apiMutex;
    // Guards the started cameras, the frame queues and the frame counters, and every change of
    // the session pointer; taken after the API mutex.
    FrameMutex frameMutex;
};
extern LoadTimeState g_loaded;

// The session of the current start, or null. Replaced under the API mutex and the frame mutex
// (the frame callback reads it under the frame mutex), never changed in place.
extern std::unique_ptr<AdapterSession> g_session;

// A new session for a start from `sdkHome`, with its frame path on the load-time state.
std::unique_ptr<AdapterSession> NewSession(const std::filesystem::path& sdkHome);
// Installs `next` (null: none) under the frame mutex; the old session is destroyed after the
// mutex was given back. Safe in the exit handler.
void ReplaceSession(std::unique_ptr<AdapterSession> next);

// Channel `index` of the session's table, for an operation of channel/. Only while a session
// exists and `index` is a valid channel.
ChannelCall TableChannel(const char* label, char* errorText, int64_t channelID, uint32_t index);

// At process end, before the static destructors run: the session and the started cameras are
// left to the process's end, since freeing them, unloading the SDK and logging may each wait for
// a lock that a stopped thread still holds.
void AbandonAtProcessEnd();

// How long the work shared with the exit handler waits for the frame mutex: as long as it takes,
// but bounded while the exit handler runs, which may hold the loader's lock at unload.
std::chrono::milliseconds FrameLockWait();
// Set by the exit handler for its run.
extern std::atomic<bool> g_exitHandlerRunning;

// The adapter's version and build tag, shown in the start-up banner. Both come from the build
// (the project's version in CMakeLists.txt), which writes the same into the version resource.
constexpr int kAdapterVersionMajor = VELMIRA_VERSION_MAJOR;
constexpr int kAdapterVersionMinor = VELMIRA_VERSION_MINOR;
constexpr int kAdapterVersionPatch = VELMIRA_VERSION_PATCH;
extern const char* const kAdapterBuildTag;

}  // namespace adapter
