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
