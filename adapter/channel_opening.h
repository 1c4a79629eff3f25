// channel_opening.h - opening a channel once to fill the host's descriptor.
#pragma once

#include <cstdint>

#include "adapter/host/video_channel_descriptor.h"
#include "sdk/kvx_api.h"

// Opens the camera of a validated channel, examines it, fills the descriptor and closes the
// camera again. True when the channel is usable.
bool InitializeVideoChannel(char* errorText, VideoChannelDescriptor* descriptor, int32_t channelID);

struct ChannelEntry;

// Rebuilds the channel's compatible features from its feature list (sorted by name, unsupported
// data types logged) and sets the availability flags of the names it finds.
void BuildCompatibleFeatures(ChannelEntry& entry);

// Lets a GigE Vision camera negotiate its packet size; outcomes are only logged.
void GigEAdjustPacketSize(KvxHandle_t cameraHandle);
