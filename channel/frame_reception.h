// frame_reception.h - what becomes of a delivered frame once its channel is known.
#pragma once

#include "binding/korvel_api_access.h"
#include "channel/channel_entry.h"
#include "channel/frame_queue.h"

namespace adapter {

// Runs on the SDK's delivery thread with the frame mutex held. An incomplete frame is counted and
// given straight back to the SDK (with the camera handle the SDK passed, not the entry's field
// that host threads write); a complete one is counted and waits in the channel's queue.
void ReceiveFrame(const FrameLock& lock, ChannelEntry& entry, KvxHandle_t camera, KvxFrame_t* frame,
                  CKorvelAPIAccess& sdk, KvxFrameCallback callback);

}  // namespace adapter
