// adapter_state.h - the adapter's process-wide objects.
//
// Created at library load: the set of started cameras, then the API mutex, then the frame mutex
// (destroyed in reverse at unload). The camera table and both bindings exist from an
// initialisation to the next adapter shutdown; every user checks them before use.
#pragma once

#include <memory>
#include <mutex>
#include <set>

#include "adapter/camera_table.h"
#include "channel/channel_call.h"
#include "channel/frame_queue.h"
#include "platform/thread_safety.h"
#include "sdk/image_transform_api_access.h"
#include "sdk/korvel_api_access.h"

// Serialises GetVideoChannel and every host callback; never taken twice by one thread.
extern std::mutex g_apiMutex;
// Guards StartedCameras, the frame queues and the frame counters; taken after the API mutex.
extern FrameMutex g_frameMutex;
// Camera handles whose frames are stored: the frame callback drops every other camera's.
extern std::set<KvxHandle_t> StartedCameras GUARDED_BY(g_frameMutex);

// Replaced and destroyed under both mutexes: the frame callback reads it under the frame mutex.
extern std::unique_ptr<CAdapterData> g_adapterData;
extern std::unique_ptr<CKorvelAPIAccess> g_kvxApi;
extern std::unique_ptr<CQLIImageTransformAPIAccess> g_transformApi;

// Channel `index` of the camera table, with both bindings, for an operation of channel/. Only
// while the table and the SDK binding exist and `index` is a valid channel.
ChannelCall TableChannel(const char* label, char* errorText, int64_t channelID, uint32_t index);

// The adapter's version and build tag, shown in the start-up banner. Both come from the build
// (the project's version in CMakeLists.txt), which writes the same into the version resource.
constexpr int kAdapterVersionMajor = VELMIRA_VERSION_MAJOR;
constexpr int kAdapterVersionMinor = VELMIRA_VERSION_MINOR;
constexpr int kAdapterVersionPatch = VELMIRA_VERSION_PATCH;
extern const char* const kAdapterBuildTag;
