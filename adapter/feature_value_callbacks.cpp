// feature_value_callbacks.cpp - the host callbacks ReadValue, WriteValue and ExecuteCommand.
//
// All three log their entry line before they wait for the API mutex, open a closed camera and
// leave it open (without packet-size negotiation), and then hand the named feature to channel/.
#include "adapter/callback_prologue.h"
#include "adapter/callbacks.h"
#include "channel/feature_value_access.h"
#include "diag/adapter_log.h"

namespace adapter {

namespace {

constexpr CallbackSpec kReadValueSpec{
    "ReadValue",
    "%s: ERROR. Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available Cameras=%d",
    OnDemandOpen::kOpen,
};

constexpr CallbackSpec kWriteValueSpec{
    "WriteValue",
    "%s: ERROR. Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available cameras=%d",
    OnDemandOpen::kOpen,
};

constexpr CallbackSpec kExecuteCommandSpec{
    "ExecuteCommand",
    "%s: ERROR. Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available cameras=%d",
    OnDemandOpen::kOpen,
};

// The entry line comes before the pointer checks.
const char* Shown(const char* text) { return text ? text : "(null)"; }

}  // namespace

uint32_t HOST_CALL ReadValue(char* errorText, int64_t channelID, const char* addr, char* value) {
    AdapterLog(__LINE__, "%s: channelID=%lld, addr='%s'\n", kReadValueSpec.label, static_cast<long long>(channelID),
               Shown(addr));
    return RunChannelCallback(kReadValueSpec, errorText, channelID, {{addr, "feature name"}, {value, "value"}},
                              [&](const ChannelCall& call) { return ReadFeatureValue(call, addr, value); });
}

uint32_t HOST_CALL WriteValue(char* errorText, int64_t channelID, const char* addr, const char* val) {
    AdapterLog(__LINE__, "%s: channelID=%lld, addr='%s', val='%s'\n", kWriteValueSpec.label,
               static_cast<long long>(channelID), Shown(addr), Shown(val));
    return RunChannelCallback(kWriteValueSpec, errorText, channelID, {{addr, "feature name"}, {val, "value"}},
                              [&](const ChannelCall& call) { return WriteFeatureValue(call, addr, val); });
}

uint32_t HOST_CALL ExecuteCommand(char* errorText, int64_t channelID, const char* addr) {
    AdapterLog(__LINE__, "%s: channelID=%lld, feature='%s'\n", kExecuteCommandSpec.label,
               static_cast<long long>(channelID), Shown(addr));
    return RunChannelCallback(kExecuteCommandSpec, errorText, channelID, {{addr, "feature name"}},
                              [&](const ChannelCall& call) { return ExecuteFeatureCommand(call, addr); });
}

}  // namespace adapter
