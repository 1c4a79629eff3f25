// channel_opening.h - examining a channel's camera once, so that the host's descriptor can be filled.
#pragma once

#include "channel/channel_call.h"
#include "host/video_channel_descriptor.h"

namespace adapter {

// Every message of the channel opening carries this label.
constexpr const char* kOpeningLabel = "InitializeVideoChannel";

// Writes the descriptor's names, opens the camera, lists its features, reads exposure and image
// size into the descriptor and closes the camera again. True when the channel is usable.
bool OpenAndExamineChannel(const ChannelCall& call, VideoChannelDescriptor& descriptor);

// Rebuilds the channel's compatible features from its feature list (sorted by name, unsupported
// data types logged) and sets the availability flags of the names it finds.
void BuildCompatibleFeatures(ChannelEntry& entry);

}  // namespace adapter
