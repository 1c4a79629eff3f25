// feature_introspection_callbacks.cpp - the host callbacks GetFeatureName, GetFeatureType,
// GetValidEnum and GetFeatureAttr.
//
// None logs an entry line or opens a closed camera; each hands its channel to channel/.
#include "adapter/callback_prologue.h"
#include "adapter/callbacks.h"
#include "channel/feature_introspection.h"

namespace adapter {

namespace {

// These callbacks answer the host's questions about a channel's features, each pairing a spec with
// one lambda. RunChannelCallback takes the API mutex and checks the pointers, the session and the
// channel before the lambda runs, so the lambda can pass the host's pointers on without testing
// them. The specs leave open at kNever, and the lambda's result goes back to the host unchanged.
constexpr CallbackSpec kGetFeatureNameSpec{
    "GetFeatureName",
    "%s: ERROR. Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available Cameras=%d.",
};

constexpr CallbackSpec kGetFeatureTypeSpec{
    "GetFeatureType",
    "%s: ERROR. Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available cameras=%d",
};

constexpr CallbackSpec kGetValidEnumSpec{
    "GetValidEnum",
    "%s: ERROR. Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.",
};

constexpr CallbackSpec kGetFeatureAttrSpec{
    "GetFeatureAttr",
    "%s: ERROR. Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.",
};

}  // namespace

// Only the pointer is checked here; the range of index is left to GetCompatibleFeatureName.
uint32_t HOST_CALL GetFeatureName(char* errorText, int64_t channelID, int32_t index, char* featureName) {
    return RunChannelCallback(
        kGetFeatureNameSpec, errorText, channelID, {{featureName, "featureName"}},
        [&](const ChannelCall& call) { return GetCompatibleFeatureName(call, index, featureName); });
}

// Pointers are tested in list order and the first null one ends the call. With both null, the host
// reads "GetFeatureType: ERROR. Invalid feature name pointer."
uint32_t HOST_CALL GetFeatureType(char* errorText, int64_t channelID, const char* addr, uint32_t* type) {
    return RunChannelCallback(kGetFeatureTypeSpec, errorText, channelID, {{addr, "feature name"}, {type, "type"}},
                              [&](const ChannelCall& call) { return GetHostFeatureType(call, addr, type); });
}

uint32_t HOST_CALL GetValidEnum(char* errorText, int64_t channelID, const char* addr, int32_t index, char* entry) {
    return RunChannelCallback(kGetValidEnumSpec, errorText, channelID, {{addr, "feature name"}, {entry, "entry"}},
                              [&](const ChannelCall& call) { return GetAvailableEnumEntry(call, addr, index, entry); });
}

uint32_t HOST_CALL GetFeatureAttr(char* errorText, int64_t channelID, const char* addr, uint32_t selector,
                                  char* answer) {
    // Capturing by reference is sound because the lambda runs before RunChannelCallback returns,
    // while the parameters still exist.
    return RunChannelCallback(
        kGetFeatureAttrSpec, errorText, channelID, {{addr, "feature name"}, {answer, "answer"}},
        [&](const ChannelCall& call) { return GetFeatureAttribute(call, addr, selector, answer); });
}

}  // namespace adapter
