// frame_queue.h - the records that tie a delivered frame to its channel.
#pragma once

#include <cstdint>
#include <deque>

#include "sdk/kvx_api.h"

// The block a frame record's first context slot points to.
struct FrameContext {
    int64_t channelID;
    uint32_t bufferID;
};

// A channel's received frames, oldest first; the records belong to the channel's frame list.
using FrameQueue = std::deque<KvxFrame_t*>;
