// channel_call.h - what an operation on one channel is handed: its channel, the bindings and the
// frame exchange.
//
// The adapter's process-wide state stays in adapter/; an operation here sees only the channel it
// works on and what it shares with the delivery threads, so it can be tested without the entry
// point.
#pragma once

#include <cstdint>

#include "binding/image_transform_api_access.h"
#include "binding/korvel_api_access.h"
#include "channel/channel_entry.h"
#include "channel/frame_exchange.h"

namespace adapter {

struct ChannelCall {
    const char* label;  // the operation's name, first in every message
    char* errorText;    // the host's 256-byte buffer; may be null (then only the log is told)
    int64_t channelID;  // as the host passed it
    uint32_t index;     // the same, validated
    ChannelEntry& entry;
    const KvxCameraInfo& info;
    CKorvelAPIAccess& sdk;
    CQLIImageTransformAPIAccess& transform;
    FrameExchange& frames;

    // The channel as messages print it with "%lld".
    long long PrintedChannel() const { return static_cast<long long>(channelID); }
};

}  // namespace adapter
