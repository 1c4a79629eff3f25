// kvx_api.h - the camera SDK's records and entry points as this adapter uses them.
//
// Any SDK implementation loaded by the adapter (the simulator included) must honour these
// layouts and signatures; the byte offsets the adapter relies on are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi.h"
#include "sdk/kvx_status.h"

// Fixes the binary contract with a camera SDK that is called through function pointers: plain C
// records, callback signatures and one X-macro list of entry points. No SDK function is declared
// or linked here; the list is expanded at the end into pointer types, and another row macro can
// expand the same list for binding. The handle that KvxCameraOpen writes through its last
// parameter is what the frame and capture calls take as their camera. Records cross the boundary
// by pointer, often with their size beside them, so both sides must agree on every byte, and the
// static_asserts stop the build when a checked size or offset moves.
#define KVX_CALL PLATFORM_CALL

extern "C" {

// Cameras, streams, transport layers and interfaces share this one untyped pointer, so the
// compiler accepts a stream handle where a camera is wanted; only the parameter names tell them
// apart.
typedef void* KvxHandle_t;
// Test it against 0, never against 1. When storing into it, reduce the value to 0 or 1 first: an
// int such as 256 cut to one byte becomes 0 and reads as false.
typedef char KvxBool_t;  // one byte: 0 false, anything else true

// Feature data type codes as reported in KvxFeatureInfo::featureDataType.
enum : uint32_t {
    // Zero means unknown, so a zero-initialised record does not pass for an integer feature. The
    // codes travel in a plain uint32_t field, so a number outside this list can arrive and a
    // switch over them needs a default branch.
    KvxFeatureDataUnknown = 0,
    KvxFeatureDataInt = 1,
    KvxFeatureDataFloat = 2,
    KvxFeatureDataEnum = 3,
    KvxFeatureDataString = 4,
    KvxFeatureDataBool = 5,
    KvxFeatureDataCommand = 6,
    KvxFeatureDataRaw = 7,
    KvxFeatureDataNone = 8,
};

// Goes into the accessMode parameter of KvxCameraOpen, which is a plain uint32_t, so the compiler
// does not check that a caller passes this constant.
enum : uint32_t { KvxAccessModeFull = 1 };

// Compare the parts as numbers and in this order: 1.10.0 is newer than 1.9.5, though a text
// comparison says otherwise.
struct KvxVersionInfo {
    uint32_t major;
    uint32_t minor;
    uint32_t patch;
};

// Nine 8-byte pointers take bytes 0 to 71 and the two 4-byte fields fill the rest up to 80,
// without padding. The texts are held by address, so copying the record does not copy them.
struct KvxCameraInfo {
    const char* cameraId;
    const char* cameraName;
    const char* interfaceId;
    const char* model;
    const char* serial;
    KvxHandle_t transportLayer;
    KvxHandle_t interfaceHandle;
    KvxHandle_t deviceHandle;
    // Points to an array outside the record; streamCount is its only bound, so check the count
    // before reading even the first element.
    const KvxHandle_t* streams;
    uint32_t streamCount;
    uint32_t accessModes;
};

// Eight pointers take 64 bytes, four 4-byte fields reach 80 and the two flags reach 82; pointer
// alignment then rounds the size up to 88, which is also the step from one element of a list to
// the next.
struct KvxFeatureInfo {
    const char* name;
    const char* category;
    const char* displayName;
    const char* tooltip;
    const char* description;
    const char* sfncNamespace;
    const char* unit;
    const char* representation;
    // The record describes a feature but holds no value of it. This code selects the typed family
    // of calls that does: 2 leads to KvxFeatureFloatGet, 3 to KvxFeatureEnumGet.
    uint32_t featureDataType;
    uint32_t featureFlags;
    uint32_t pollingTime;
    uint32_t visibility;
    // The flags sit at bytes 80 and 81, before six bytes of padding. A third flag added after them
    // would still give 88 bytes, so the size check would not notice it.
    KvxBool_t isStreamable;
    KvxBool_t hasSelectedFeatures;
};

// The announce, queue, wait and revoke calls take this record by const pointer, while the frame
// callback receives a writable one. Only KvxFrameAnnounce is also told its size.
struct KvxFrame_t {
    void* buffer;
    // Four bytes of padding follow, because the pointers after it need 8-byte alignment: context
    // starts at 16, not 12. Being 32 bits wide, the field cannot describe a buffer of 4 GiB or
    // more.
    uint32_t bufferSize;
    void* context[4];
    // The frame callback has no status parameter, so the outcome of a reception reaches it here,
    // apart from the error codes that the calls themselves return. KvxError_t may be at most 4
    // bytes wide, or frameID would move from 56.
    KvxError_t receiveStatus;
    uint32_t chunkSize;
    uint64_t frameID;
    uint64_t timestamp;
    // A pointer separate from buffer, so code that wants the pixels should not assume that the two
    // are equal. It has no offset check of its own, but its place at 72 follows from timestamp at
    // 64 and pixelFormat at 84.
    void* imageData;
    uint32_t receiveFlags;
    uint32_t pixelFormat;
    uint32_t width;
    uint32_t height;
    uint32_t offsetX;
    uint32_t offsetY;
    // This field and payloadType fill bytes 104 to 111 and have the same type. Swapping them would
    // pass every check below, so their order has to be kept by hand.
    uint32_t imageSize;
    uint32_t payloadType;
};

// Has no userContext, unlike the two callback types below, so a handler must find its own state
// through the handles or the frame. It also returns nothing and cannot report a failure to its
// caller.
typedef void(KVX_CALL* KvxFrameCallback)(KvxHandle_t camera, KvxHandle_t stream, KvxFrame_t* frame);
// KvxFeatureInvalidationUnregister takes the handle, name and callback but not userContext, so
// registrations that differ only in userContext cannot be told apart when one is removed.
typedef void(KVX_CALL* KvxInvalidationCallback)(KvxHandle_t handle, const char* name, void* userContext);
// The only callback here that returns a status. Its handle has the same type that the feature
// calls take.
typedef KvxError_t(KVX_CALL* KvxChunkAccessCallback)(KvxHandle_t featureAccess, void* userContext);

}  // extern "C"

// The sizes are written as numbers rather than as sizeof, so that the checks below compare each
// struct with an independent value. They are uint32_t like the sizeofInfo and sizeofFrame
// parameters.
constexpr uint32_t kKvxCameraInfoSize = 80;
constexpr uint32_t kKvxFeatureInfoSize = 88;
constexpr uint32_t kKvxFrameSize = 112;

// This holds only with 8-byte pointers: with 4-byte ones the record would be 9 * 4 + 8 = 44 bytes,
// and the build stops here.
static_assert(sizeof(KvxCameraInfo) == kKvxCameraInfoSize, "KvxCameraInfo is exchanged as 80 bytes");
static_assert(offsetof(KvxCameraInfo, cameraId) == 0, "");
// The size alone cannot reveal two fields of equal width that changed places; swapping model and
// serial keeps 80 bytes but fails here and on the next line.
static_assert(offsetof(KvxCameraInfo, model) == 24, "");
static_assert(offsetof(KvxCameraInfo, serial) == 32, "");
static_assert(offsetof(KvxCameraInfo, transportLayer) == 40, "");
static_assert(offsetof(KvxCameraInfo, streams) == 64, "");
static_assert(offsetof(KvxCameraInfo, streamCount) == 72, "");

static_assert(sizeof(KvxFeatureInfo) == kKvxFeatureInfoSize, "KvxFeatureInfo is exchanged as 88 bytes");
static_assert(offsetof(KvxFeatureInfo, name) == 0, "");
static_assert(offsetof(KvxFeatureInfo, description) == 32, "");
static_assert(offsetof(KvxFeatureInfo, featureDataType) == 64, "");

static_assert(sizeof(KvxFrame_t) == kKvxFrameSize, "KvxFrame_t is exchanged as 112 bytes");
static_assert(offsetof(KvxFrame_t, buffer) == 0, "");
static_assert(offsetof(KvxFrame_t, bufferSize) == 8, "");
// Also catches a packing setting in force around the struct: packed to 4 bytes, context would
// follow bufferSize directly at 12.
static_assert(offsetof(KvxFrame_t, context) == 16, "");
static_assert(offsetof(KvxFrame_t, receiveStatus) == 48, "");
static_assert(offsetof(KvxFrame_t, frameID) == 56, "");
static_assert(offsetof(KvxFrame_t, timestamp) == 64, "");
// Covers the unchecked fields in between: timestamp at 64 plus 8, imageData 8 and receiveFlags 4
// make 84.
static_assert(offsetof(KvxFrame_t, pixelFormat) == 84, "");
static_assert(offsetof(KvxFrame_t, width) == 88, "");
static_assert(offsetof(KvxFrame_t, height) == 92, "");
static_assert(offsetof(KvxFrame_t, offsetX) == 96, "");
static_assert(offsetof(KvxFrame_t, offsetY) == 100, "");
static_assert(sizeof(KvxVersionInfo) == 12, "KvxVersionQuery takes a 12-byte record");

// The 56 entry points, in binding order: X(name, return type, parameter list).
// clang-format off
#define KVX_SDK_ENTRY_POINTS(X)                                                                                   \
    X(KvxVersionQuery, KvxError_t, (KvxVersionInfo * info, uint32_t sizeofInfo))                                   \
    X(KvxStartup, KvxError_t, (const char* configPath))                                                            \
    X(KvxShutdown, void, (void))                                                                                   \
    X(KvxCamerasList, KvxError_t, (KvxCameraInfo * list, uint32_t listLength, uint32_t * numFound, uint32_t sizeofInfo)) \
    X(KvxCameraInfoQueryByHandle, KvxError_t, (KvxHandle_t camera, KvxCameraInfo * info, uint32_t sizeofInfo))    \
    X(KvxCameraInfoQuery, KvxError_t, (const char* cameraId, KvxCameraInfo* info, uint32_t sizeofInfo))           \
    X(KvxCameraOpen, KvxError_t, (const char* cameraId, uint32_t accessMode, KvxHandle_t* camera))                \
    X(KvxCameraClose, KvxError_t, (KvxHandle_t camera))                                                            \
    X(KvxFeaturesList, KvxError_t,                                                                                 \
      (KvxHandle_t handle, KvxFeatureInfo * list, uint32_t listLength, uint32_t * numFound, uint32_t sizeofInfo)) \
    X(KvxFeatureInfoQuery, KvxError_t,                                                                             \
      (KvxHandle_t handle, const char* name, KvxFeatureInfo* info, uint32_t sizeofInfo))                           \
    X(KvxFeatureListSelected, KvxError_t,                                                                          \
      (KvxHandle_t handle, const char* name, KvxFeatureInfo* list, uint32_t listLength, uint32_t* numFound,        \
       uint32_t sizeofInfo))                                                                                       \
    X(KvxFeatureAccessQuery, KvxError_t,                                                                           \
      (KvxHandle_t handle, const char* name, KvxBool_t* isReadable, KvxBool_t* isWriteable))                       \
    X(KvxFeatureIntGet, KvxError_t, (KvxHandle_t handle, const char* name, int64_t* value))                       \
    X(KvxFeatureIntSet, KvxError_t, (KvxHandle_t handle, const char* name, int64_t value))                        \
    X(KvxFeatureIntRangeQuery, KvxError_t, (KvxHandle_t handle, const char* name, int64_t* min, int64_t* max))    \
    X(KvxFeatureIntIncrementQuery, KvxError_t, (KvxHandle_t handle, const char* name, int64_t* increment))        \
    X(KvxFeatureIntValidValueSetQuery, KvxError_t,                                                                 \
      (KvxHandle_t handle, const char* name, int64_t* values, uint32_t bufferSize, uint32_t* setSize))             \
    X(KvxFeatureFloatGet, KvxError_t, (KvxHandle_t handle, const char* name, double* value))                      \
    X(KvxFeatureFloatSet, KvxError_t, (KvxHandle_t handle, const char* name, double value))                       \
    X(KvxFeatureFloatRangeQuery, KvxError_t, (KvxHandle_t handle, const char* name, double* min, double* max))    \
    X(KvxFeatureFloatIncrementQuery, KvxError_t,                                                                   \
      (KvxHandle_t handle, const char* name, KvxBool_t* hasIncrement, double* increment))                          \
    X(KvxFeatureEnumGet, KvxError_t, (KvxHandle_t handle, const char* name, const char** value))                  \
    X(KvxFeatureEnumSet, KvxError_t, (KvxHandle_t handle, const char* name, const char* value))                   \
    X(KvxFeatureEnumRangeQuery, KvxError_t,                                                                        \
      (KvxHandle_t handle, const char* name, const char** names, uint32_t arrayLength, uint32_t* numFilled))       \
    X(KvxFeatureEnumIsAvailable, KvxError_t,                                                                       \
      (KvxHandle_t handle, const char* name, const char* value, KvxBool_t* isAvailable))                           \
    X(KvxFeatureEnumAsInt, KvxError_t, (KvxHandle_t handle, const char* name, const char* value, int64_t* intValue)) \
    X(KvxFeatureEnumAsString, KvxError_t,                                                                          \
      (KvxHandle_t handle, const char* name, int64_t intValue, const char** stringValue))                          \
    X(KvxFeatureEnumEntryGet, KvxError_t,                                                                          \
      (KvxHandle_t handle, const char* name, const char* entryName, void* entry, uint32_t sizeofEntry))            \
    X(KvxFeatureStringGet, KvxError_t,                                                                             \
      (KvxHandle_t handle, const char* name, char* buffer, uint32_t bufferSize, uint32_t* sizeFilled))             \
    X(KvxFeatureStringSet, KvxError_t, (KvxHandle_t handle, const char* name, const char* value))                 \
    X(KvxFeatureStringMaxlengthQuery, KvxError_t, (KvxHandle_t handle, const char* name, uint32_t* maxLength))    \
    X(KvxFeatureBoolGet, KvxError_t, (KvxHandle_t handle, const char* name, KvxBool_t* value))                    \
    X(KvxFeatureBoolSet, KvxError_t, (KvxHandle_t handle, const char* name, KvxBool_t value))                     \
    X(KvxFeatureCommandRun, KvxError_t, (KvxHandle_t handle, const char* name))                                   \
    X(KvxFeatureCommandIsDone, KvxError_t, (KvxHandle_t handle, const char* name, KvxBool_t* isDone))             \
    X(KvxFeatureRawGet, KvxError_t,                                                                                \
      (KvxHandle_t handle, const char* name, char* buffer, uint32_t bufferSize, uint32_t* sizeFilled))             \
    X(KvxFeatureRawSet, KvxError_t, (KvxHandle_t handle, const char* name, const char* buffer, uint32_t bufferSize)) \
    X(KvxFeatureRawLengthQuery, KvxError_t, (KvxHandle_t handle, const char* name, uint32_t* length))             \
    X(KvxFeatureInvalidationRegister, KvxError_t,                                                                  \
      (KvxHandle_t handle, const char* name, KvxInvalidationCallback callback, void* userContext))                 \
    X(KvxFeatureInvalidationUnregister, KvxError_t,                                                                \
      (KvxHandle_t handle, const char* name, KvxInvalidationCallback callback))                                    \
    X(KvxPayloadSizeGet, KvxError_t, (KvxHandle_t camera, uint32_t * payloadSize))                                 \
    X(KvxFrameAnnounce, KvxError_t, (KvxHandle_t camera, const KvxFrame_t* frame, uint32_t sizeofFrame))          \
    X(KvxFrameRevoke, KvxError_t, (KvxHandle_t camera, const KvxFrame_t* frame))                                  \
    X(KvxFrameRevokeAll, KvxError_t, (KvxHandle_t camera))                                                         \
    X(KvxCaptureStart, KvxError_t, (KvxHandle_t camera))                                                           \
    X(KvxCaptureEnd, KvxError_t, (KvxHandle_t camera))                                                             \
    X(KvxCaptureFrameQueue, KvxError_t, (KvxHandle_t camera, const KvxFrame_t* frame, KvxFrameCallback callback)) \
    X(KvxCaptureFrameWait, KvxError_t, (KvxHandle_t camera, const KvxFrame_t* frame, uint32_t timeoutMs))         \
    X(KvxCaptureQueueFlush, KvxError_t, (KvxHandle_t camera))                                                      \
    X(KvxTransportLayersList, KvxError_t, (void* list, uint32_t listLength, uint32_t* numFound, uint32_t sizeofInfo)) \
    X(KvxInterfacesList, KvxError_t, (void* list, uint32_t listLength, uint32_t* numFound, uint32_t sizeofInfo))  \
    X(KvxMemoryRead, KvxError_t,                                                                                   \
      (KvxHandle_t handle, uint64_t address, uint32_t bufferSize, char* data, uint32_t* sizeComplete))             \
    X(KvxMemoryWrite, KvxError_t,                                                                                  \
      (KvxHandle_t handle, uint64_t address, uint32_t bufferSize, const char* data, uint32_t* sizeComplete))       \
    X(KvxSettingsSave, KvxError_t, (KvxHandle_t handle, const char* filePath, const void* settings, uint32_t sizeofSettings)) \
    X(KvxSettingsLoad, KvxError_t, (KvxHandle_t handle, const char* filePath, const void* settings, uint32_t sizeofSettings)) \
    X(KvxChunkDataAccess, KvxError_t, (const KvxFrame_t* frame, KvxChunkAccessCallback callback, void* userContext))
// clang-format on

// Function pointer types, one per entry point: KvxVersionQuery_t and so on.
// NOLINTNEXTLINE(bugprone-macro-parentheses): ret is a type and params a parameter list.
#define KVX_DECLARE_POINTER_TYPE(name, ret, params) typedef ret(KVX_CALL* name##_t) params;
extern "C" {
// Each row becomes one typedef: the KvxCameraClose row yields KvxCameraClose_t, a pointer to a
// KVX_CALL function that takes a KvxHandle_t and returns KvxError_t. A row added to the list gets
// its type here without further edits. The extern "C" block gives these function types C linkage.
KVX_SDK_ENTRY_POINTS(KVX_DECLARE_POINTER_TYPE)
}
