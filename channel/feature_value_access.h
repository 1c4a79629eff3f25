// feature_value_access.h - reading, writing and running one camera feature by name, values as text.
//
// Each operation first looks `addr` up in the channel's feature list (a name not there is
// reported) and then works on the open camera by the data type recorded at channel opening.
// Results are the host's: 0 success, 1 failure.
#pragma once

#include <cstdint>

#include "channel/channel_call.h"

namespace adapter {

// Renders the feature's value into the host's 256-byte `value`; a command leaves it untouched.
uint32_t ReadFeatureValue(const ChannelCall& call, const char* addr, char* value);

// Parses `val` by the feature's type and writes it; numbers are clamped to the range silently.
// A command or a type without a writer is refused with a log warning only.
uint32_t WriteFeatureValue(const ChannelCall& call, const char* addr, const char* val);

// Runs the command, whatever the feature's type, and waits about a second at most for it to
// report done. A command that never does, or whose completion cannot be asked, still ran.
uint32_t ExecuteFeatureCommand(const ChannelCall& call, const char* addr);

}  // namespace adapter
