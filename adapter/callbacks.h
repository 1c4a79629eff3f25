// callbacks.h - the fourteen host callbacks, whose addresses the hand-out writes into each
// channel's descriptor (GetVideoChannel).
#pragma once

#include "host/video_channel_descriptor.h"

namespace adapter {

// These functions are the host's way into a channel: InitializeVideoChannel stores their addresses
// in the descriptor, so a changed signature must be changed in the descriptor's slot as well. They
// share a leading pair of arguments, the host's buffer for a failure text and the channel number.
uint32_t HOST_CALL SetupCommonParams(char* errorText, int64_t channelID, CommonParams* params);
uint32_t HOST_CALL GetImageAttributes(char* errorText, int64_t channelID, ImageAttributes* attributes,
                                      uint32_t* imageStatus);
uint32_t HOST_CALL GetImageStatus(char* errorText, int64_t channelID, uint32_t* imageStatus);
uint32_t HOST_CALL GetImage(char* errorText, int64_t channelID, void* destination, uint32_t* imageStatus);
uint32_t HOST_CALL StartAcquisition(char* errorText, int64_t channelID);
uint32_t HOST_CALL StopAcquisition(char* errorText, int64_t channelID);
uint32_t HOST_CALL ExecuteCommand(char* errorText, int64_t channelID, const char* addr);
// A null addr or value is refused with 1 and a text before the session or the channel is looked
// at.
uint32_t HOST_CALL ReadValue(char* errorText, int64_t channelID, const char* addr, char* value);
uint32_t HOST_CALL WriteValue(char* errorText, int64_t channelID, const char* addr, const char* val);
uint32_t HOST_CALL GetFeatureName(char* errorText, int64_t channelID, int32_t index, char* featureName);
uint32_t HOST_CALL GetFeatureType(char* errorText, int64_t channelID, const char* addr, uint32_t* type);
uint32_t HOST_CALL GetValidEnum(char* errorText, int64_t channelID, const char* addr, int32_t index, char* entry);
uint32_t HOST_CALL GetFeatureAttr(char* errorText, int64_t channelID, const char* addr, uint32_t selector,
                                  char* answer);
// Like the four feature queries above, it gets a slot only when the descriptor's layout level is
// above the base level.
uint32_t HOST_CALL ReleaseVideoChannel(char* errorText, int64_t channelID);

}  // namespace adapter
