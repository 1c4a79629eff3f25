// feature_introspection.h - what a host learns about a channel's features before it uses them:
// their names, host type codes, available enumeration entries and attributes.
//
// None of these opens a closed camera: names, types and descriptions come from the list taken
// at channel opening; enumeration availability and access are asked of the camera with
// whatever handle the entry holds. Results are the host's: 0 success, 1 failure or past the end.
#pragma once

#include <cstdint>

#include "channel/channel_call.h"

namespace adapter {

// The name of the index-th feature the host may see, in byte order of the names.
uint32_t GetCompatibleFeatureName(const ChannelCall& call, int32_t index, char* featureName);

// The host's type code for the feature; -1 for a type the adapter does not support.
uint32_t GetHostFeatureType(const ChannelCall& call, const char* addr, uint32_t* type);

// The index-th entry of an enumeration that the camera reports available now, in SDK order.
uint32_t GetAvailableEnumEntry(const ChannelCall& call, const char* addr, int32_t index, char* entry);

// Selector 1 the description, 2 readable and 3 writable ("True"/"False"); any other writes nothing.
uint32_t GetFeatureAttribute(const ChannelCall& call, const char* addr, uint32_t selector, char* answer);

}  // namespace adapter
