// feature_lookup.h - finding a feature of a channel's list by the host's name for it.
#pragma once

#include "channel/channel_entry.h"

namespace adapter {

// The first record, in list order, whose name equals `name` byte for byte; null when there is
// none. Features of every data type are found, also those the host is not shown.
const FeatureRecord* FindFeature(const ChannelEntry& entry, const char* name);

}  // namespace adapter
