// acquisition.h - starting and stopping acquisition on one channel, and the frame buffers it needs.
#pragma once

#include <cstdint>

#include "channel/channel_call.h"

namespace adapter {

// Sizes the channel's frame records to the camera's payload size and sets up (colour formats) or
// drops (mono formats) the conversion target. Failures are only logged. While the SDK holds the
// records, a payload size that would resize them refuses the preparation before any record is
// touched.
bool AllocateVideoBuffers(const ChannelCall& call, uint32_t cameraCount);

// The steps of a start once the channel is admitted: buffers, then (on a channel not started
// yet) announcement, capture start and queueing, then "AcquisitionStart" and the software
// trigger as the trigger mode asks. Returns the host's result: 0 when "AcquisitionStart" ran and
// succeeded or, in manual mode, the trigger fired, and only while the camera's frames are stored
// (its "AcquisitionStart" succeeded in this start or an earlier one); else 1.
uint32_t StartChannelAcquisition(const ChannelCall& call, uint32_t cameraCount);

// The steps of a stop: "AcquisitionStop", frames dropped from then on, capture end, flush,
// revocation, the queue emptied and the counters reported. Does only as much as succeeds.
uint32_t StopChannelAcquisition(const ChannelCall& call);

}  // namespace adapter
