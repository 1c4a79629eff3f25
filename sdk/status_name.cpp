// status_name.cpp - table of the camera SDK's status code names.
#include "sdk/status_name.h"

namespace {

// Consecutive codes 0 down to -40; the index is -status.
constexpr const char* kStatusNames[] = {
    "KvxErrorSuccess",
    "KvxErrorInternalFault",
    "KvxErrorApiNotStarted",
    "KvxErrorNotFound",
    "KvxErrorBadHandle",
    "KvxErrorDeviceNotOpen",
    "KvxErrorInvalidAccess",
    "KvxErrorBadParameter",
    "KvxErrorStructSize",
    "KvxErrorMoreData",
    "KvxErrorWrongType",
    "KvxErrorInvalidValue",
    "KvxErrorTimeout",
    "KvxErrorOther",
    "KvxErrorResources",
    "KvxErrorInvalidCall",
    "KvxErrorNoTL",
    "KvxErrorNotImplemented",
    "KvxErrorNotSupported",
    "KvxErrorIncomplete",
    "KvxErrorIO",
    "KvxErrorValidValueSetNotPresent",
    "KvxErrorGenTLUnspecified",
    "KvxErrorUnspecified",
    "KvxErrorBusy",
    "KvxErrorNoData",
    "KvxErrorParsingChunkData",
    "KvxErrorInUse",
    "KvxErrorUnknown",
    "KvxErrorXml",
    "KvxErrorNotAvailable",
    "KvxErrorNotInitialized",
    "KvxErrorInvalidAddress",
    "KvxErrorAlready",
    "KvxErrorNoChunkData",
    "KvxErrorUserCallbackException",
    "KvxErrorFeaturesUnavailable",
    "KvxErrorTLNotFound",
    "KvxErrorAmbiguous",
    "KvxErrorRetriesExceeded",
    "KvxErrorInsufficientBufferCount",
};
constexpr int32_t kLowestKnownStatus = -40;
static_assert(sizeof(kStatusNames) / sizeof(kStatusNames[0]) == 41, "one name per code 0 ... -40");

}  // namespace

const char* StatusName(int32_t status) {
    // Compared before negating, so that INT32_MIN never overflows.
    if (status > 0 || status < kLowestKnownStatus) return "Unknown Korvex Error";
    return kStatusNames[-status];
}
