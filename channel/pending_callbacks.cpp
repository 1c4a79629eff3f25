// pending_callbacks.cpp - host callbacks whose channel operations are not available yet.
//
// Each answers failure with a clear text, so a host that calls one early learns why instead of
// crashing. They move to their own units as the operations arrive.
#include <mutex>

#include "adapter/adapter_state.h"
#include "adapter/error_text.h"
#include "adapter/host/callbacks.h"
#include "adapter/host_call_guard.h"
#include "diag/adapter_log.h"

namespace {

// The callbacks below hand over only their name and the host's text buffer, and return this result
// unchanged. The channel ID and the other arguments stop there, so an unknown channel gets the
// same answer as a known one.
uint32_t NotAvailable(char* errorText, const char* label) {
    return GuardHostCall(label, errorText, uint32_t{1}, [&]() -> uint32_t {
        // std::mutex is not recursive: nothing called in this block may lock g_apiMutex again.
        // AdapterLog takes only its own stream lock.
        std::lock_guard<std::mutex> lock(g_apiMutex);
        FormatErrorText(errorText, kHostTextSize, "%s: ERROR. Not available in this adapter version.", label);
        // The entry is read back from errorText, so the text has to be formatted first.
        AdapterLog(__LINE__, "%s\n", errorText);
        return 1;
    });
}

}  // namespace

uint32_t HOST_CALL SetupCommonParams(char* errorText, int64_t, CommonParams*) {
    return NotAvailable(errorText, "SetupCommonParams");
}
// Neither the attributes nor the status word is written: both keep what the host put there, and
// the returned 1 is the sign to go by.
uint32_t HOST_CALL GetImageAttributes(char* errorText, int64_t, ImageAttributes*, uint32_t*) {
    return NotAvailable(errorText, "GetImageAttributes");
}
uint32_t HOST_CALL GetImageStatus(char* errorText, int64_t, uint32_t*) {
    return NotAvailable(errorText, "GetImageStatus");
}
uint32_t HOST_CALL GetImage(char* errorText, int64_t, void*, uint32_t*) { return NotAvailable(errorText, "GetImage"); }
uint32_t HOST_CALL StartAcquisition(char* errorText, int64_t) { return NotAvailable(errorText, "StartAcquisition"); }
uint32_t HOST_CALL StopAcquisition(char* errorText, int64_t) { return NotAvailable(errorText, "StopAcquisition"); }
uint32_t HOST_CALL ExecuteCommand(char* errorText, int64_t, const char*) {
    return NotAvailable(errorText, "ExecuteCommand");
}
// The value buffer is left untouched, not even set to an empty text.
uint32_t HOST_CALL ReadValue(char* errorText, int64_t, const char*, char*) {
    return NotAvailable(errorText, "ReadValue");
}
uint32_t HOST_CALL WriteValue(char* errorText, int64_t, const char*, const char*) {
    return NotAvailable(errorText, "WriteValue");
}
uint32_t HOST_CALL GetFeatureName(char* errorText, int64_t, int32_t, char*) {
    return NotAvailable(errorText, "GetFeatureName");
}
uint32_t HOST_CALL GetFeatureType(char* errorText, int64_t, const char*, uint32_t*) {
    return NotAvailable(errorText, "GetFeatureType");
}
uint32_t HOST_CALL GetValidEnum(char* errorText, int64_t, const char*, int32_t, char*) {
    return NotAvailable(errorText, "GetValidEnum");
}
uint32_t HOST_CALL GetFeatureAttr(char* errorText, int64_t, const char*, uint32_t, char*) {
    return NotAvailable(errorText, "GetFeatureAttr");
}
