// kvx_status.h - the camera SDK's status codes, one list for the codes and their names.
//
// 0 is success, every failure is negative. The list yields the constants every SDK
// implementation returns and the names the adapter prints, so a code and its name cannot drift
// apart.
#pragma once

#include <cstdint>

// clang-format off
#define KVX_STATUS_CODES(X)                      \
    X(KvxErrorSuccess, 0)                        \
    X(KvxErrorInternalFault, -1)                 \
    X(KvxErrorApiNotStarted, -2)                 \
    X(KvxErrorNotFound, -3)                      \
    X(KvxErrorBadHandle, -4)                     \
    X(KvxErrorDeviceNotOpen, -5)                 \
    X(KvxErrorInvalidAccess, -6)                 \
    X(KvxErrorBadParameter, -7)                  \
    X(KvxErrorStructSize, -8)                    \
    X(KvxErrorMoreData, -9)                      \
    X(KvxErrorWrongType, -10)                    \
    X(KvxErrorInvalidValue, -11)                 \
    X(KvxErrorTimeout, -12)                      \
    X(KvxErrorOther, -13)                        \
    X(KvxErrorResources, -14)                    \
    X(KvxErrorInvalidCall, -15)                  \
    X(KvxErrorNoTL, -16)                         \
    X(KvxErrorNotImplemented, -17)               \
    X(KvxErrorNotSupported, -18)                 \
    X(KvxErrorIncomplete, -19)                   \
    X(KvxErrorIO, -20)                           \
    X(KvxErrorValidValueSetNotPresent, -21)      \
    X(KvxErrorGenTLUnspecified, -22)             \
    X(KvxErrorUnspecified, -23)                  \
    X(KvxErrorBusy, -24)                         \
    X(KvxErrorNoData, -25)                       \
    X(KvxErrorParsingChunkData, -26)             \
    X(KvxErrorInUse, -27)                        \
    X(KvxErrorUnknown, -28)                      \
    X(KvxErrorXml, -29)                          \
    X(KvxErrorNotAvailable, -30)                 \
    X(KvxErrorNotInitialized, -31)               \
    X(KvxErrorInvalidAddress, -32)               \
    X(KvxErrorAlready, -33)                      \
    X(KvxErrorNoChunkData, -34)                  \
    X(KvxErrorUserCallbackException, -35)        \
    X(KvxErrorFeaturesUnavailable, -36)          \
    X(KvxErrorTLNotFound, -37)                   \
    X(KvxErrorAmbiguous, -38)                    \
    X(KvxErrorRetriesExceeded, -39)              \
    X(KvxErrorInsufficientBufferCount, -40)
// clang-format on

extern "C" {
typedef int32_t KvxError_t;

#define KVX_STATUS_CONSTANT(name, code) name = (code),
enum : KvxError_t { KVX_STATUS_CODES(KVX_STATUS_CONSTANT) };
#undef KVX_STATUS_CONSTANT
}
