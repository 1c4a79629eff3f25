// frame_routing.h - the SDK's frame callback, which finds a frame's channel in the session.
#pragma once

#include "sdk/kvx_api.h"

namespace adapter {

// Runs on the SDK's delivery thread and takes only the frame mutex.
void KVX_CALL FrameReceivedCallback(KvxHandle_t cameraHandle, KvxHandle_t streamHandle, KvxFrame_t* frame);

}  // namespace adapter
