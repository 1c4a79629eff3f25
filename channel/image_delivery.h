// image_delivery.h - telling the host about the oldest received frame and handing it over.
#pragma once

#include <cstdint>

#include "channel/channel_call.h"
#include "host/image_attributes.h"

namespace adapter {

// kImageStatusEmpty while no frame waits, else kImageStatusReady.
uint32_t QueueStatus(const ChannelCall& call);

// Describes the oldest frame without removing it. Writes the status word; returns the result.
uint32_t DescribeOldestFrame(const ChannelCall& call, ImageAttributes& attributes, uint32_t& imageStatus);

// Copies (mono) or converts (colour, as three planes) the oldest frame into the host's buffer,
// removes it from the queue and gives it back to the SDK. Writes the status word; returns the
// result.
uint32_t DeliverOldestFrame(const ChannelCall& call, void* destination, uint32_t& imageStatus);

}  // namespace adapter
