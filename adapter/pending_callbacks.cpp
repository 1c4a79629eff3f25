// pending_callbacks.cpp - host callbacks whose channel operations are not available yet.
//
// Each goes through the callback prologue and then answers failure with a clear text, so a host
// that calls one early learns why instead of crashing. They move to their own units as the
// operations arrive.
#include "adapter/callback_prologue.h"
#include "adapter/host/callbacks.h"
#include "diag/error_text.h"

namespace {

CallbackSpec PendingSpec(const char* label) {
    return {label, "%s: ERROR. Invalid class pointer.", "%s: ERROR. Invalid channelID=%lld. Available cameras=%d"};
}

uint32_t NotAvailable(char* errorText, int64_t channelID, const char* label,
                      std::initializer_list<HostPointer> pointers) {
    return RunChannelCallback(PendingSpec(label), errorText, channelID, pointers, [](const ChannelCall& call) {
        ReportFailure(call.errorText, "%s: ERROR. Not available in this adapter version.", call.label);
        return uint32_t{1};
    });
}

}  // namespace

uint32_t HOST_CALL SetupCommonParams(char* errorText, int64_t channelID, CommonParams* params) {
    return NotAvailable(errorText, channelID, "SetupCommonParams", {{params, "params"}});
}
uint32_t HOST_CALL GetImageAttributes(char* errorText, int64_t channelID, ImageAttributes* attributes,
                                      uint32_t* imageStatus) {
    return NotAvailable(errorText, channelID, "GetImageAttributes", {{attributes, "attributes"}, {imageStatus, "imageStatus"}});
}
uint32_t HOST_CALL GetImageStatus(char* errorText, int64_t channelID, uint32_t* imageStatus) {
    return NotAvailable(errorText, channelID, "GetImageStatus", {{imageStatus, "imageStatus"}});
}
uint32_t HOST_CALL GetImage(char* errorText, int64_t channelID, void*, uint32_t* imageStatus) {
    return NotAvailable(errorText, channelID, "GetImage", {{imageStatus, "imageStatus"}});
}
uint32_t HOST_CALL StartAcquisition(char* errorText, int64_t channelID) {
    return NotAvailable(errorText, channelID, "StartAcquisition", {});
}
uint32_t HOST_CALL StopAcquisition(char* errorText, int64_t channelID) {
    return NotAvailable(errorText, channelID, "StopAcquisition", {});
}
uint32_t HOST_CALL ExecuteCommand(char* errorText, int64_t channelID, const char* addr) {
    return NotAvailable(errorText, channelID, "ExecuteCommand", {{addr, "feature name"}});
}
uint32_t HOST_CALL ReadValue(char* errorText, int64_t channelID, const char* addr, char* value) {
    return NotAvailable(errorText, channelID, "ReadValue", {{addr, "feature name"}, {value, "value"}});
}
uint32_t HOST_CALL WriteValue(char* errorText, int64_t channelID, const char* addr, const char* val) {
    return NotAvailable(errorText, channelID, "WriteValue", {{addr, "feature name"}, {val, "value"}});
}
uint32_t HOST_CALL GetFeatureName(char* errorText, int64_t channelID, int32_t, char* featureName) {
    return NotAvailable(errorText, channelID, "GetFeatureName", {{featureName, "featureName"}});
}
uint32_t HOST_CALL GetFeatureType(char* errorText, int64_t channelID, const char* addr, uint32_t* type) {
    return NotAvailable(errorText, channelID, "GetFeatureType", {{addr, "feature name"}, {type, "type"}});
}
uint32_t HOST_CALL GetValidEnum(char* errorText, int64_t channelID, const char* addr, int32_t, char* entry) {
    return NotAvailable(errorText, channelID, "GetValidEnum", {{addr, "feature name"}, {entry, "entry"}});
}
uint32_t HOST_CALL GetFeatureAttr(char* errorText, int64_t channelID, const char* addr, uint32_t, char* answer) {
    return NotAvailable(errorText, channelID, "GetFeatureAttr", {{addr, "feature name"}, {answer, "answer"}});
}
