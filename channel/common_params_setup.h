// common_params_setup.h - bringing an open camera into the state the host's CommonParams ask for.
#pragma once

#include <cstdint>

#include "channel/channel_call.h"
#include "host/common_params.h"

namespace adapter {

// Writes exposure, trigger features, acquisition mode and region of interest to the channel's
// open camera and records the trigger mode in its entry. Every step runs whatever an earlier one
// gave; 1 when a write the host relies on failed (exposure, size or final offsets), else 0. The
// host's buffer keeps the last text written, which a result of 0 may also leave.
uint32_t ApplyCommonParams(const ChannelCall& call, const CommonParams& params);

}  // namespace adapter
