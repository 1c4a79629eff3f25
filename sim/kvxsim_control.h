// kvxsim_control.h - the control interface of the simulated camera SDK.
//
// These functions are exported by the simulated KvxC library next to the 56 SDK entry points
// (the transform library has those of the journal, the faults and the configuration).
// The adapter never calls them; tests and tools look them up by name in the same loaded module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi.h"
#include "sim/kvxsim_listing_control.h"

extern "C" {

// Makes the entry point `entryPoint` (e.g. "KvxCameraClose") return `status` without doing its
// work. With `feature` not null only calls that name that feature are hit. `times` > 0 limits the
// fault to that many hits; `times` < 0 keeps it until cleared. Faults stack in injection order.
typedef void(PLATFORM_CALL* KvxSim_InjectFault_t)(const char* entryPoint, const char* feature, int32_t status,
                                                  int32_t times);
// Like KvxSim_InjectFault, but the first `skip` calls that match pass untouched, so that the
// second of two calls to one entry point can be made to fail.
typedef void(PLATFORM_CALL* KvxSim_InjectFaultAfter_t)(const char* entryPoint, const char* feature, int32_t status,
                                                       int32_t times, int32_t skip);
typedef void(PLATFORM_CALL* KvxSim_ClearFaults_t)(void);

// The journal: one line per SDK call, "Name(arg, arg, ...) -> status\n" (see sim/README.md).
// Copies at most size - 1 bytes plus a terminator and returns the journal's full length.
typedef size_t(PLATFORM_CALL* KvxSim_ReadJournal_t)(char* buffer, size_t size);
typedef void(PLATFORM_CALL* KvxSim_ClearJournal_t)(void);
// Switches the journal off (0) or on again (any other value). While it is off no call is
// journaled, in memory or in the file, and no call pays for writing its line: for measurements of
// the adapter, which are not to include the simulator's record keeping. On at every load.
typedef void(PLATFORM_CALL* KvxSim_SetJournal_t)(int32_t on);

// Replaces the camera configuration by the given JSON text (the format of the configuration
// file). Returns 0 on success, -1 when the text is not a valid configuration.
typedef int32_t(PLATFORM_CALL* KvxSim_LoadConfiguration_t)(const char* json);

// Plugs in one more camera (a JSON object as in "cameras") right after the next counting call
// of KvxCamerasList (the call with no list), so that the listing call that follows sees it.
typedef int32_t(PLATFORM_CALL* KvxSim_AddCameraAfterNextCount_t)(const char* cameraJson);

// Changes what a feature of a camera (not of its stream or transport layer) reports and enforces
// as its access from now on: "RW", "RO", "WO" or "NA", as "access" in the configuration.
// 0 on success; -1 while the SDK is not started, for an unknown camera or feature or access.
typedef int32_t(PLATFORM_CALL* KvxSim_SetFeatureAccess_t)(const char* cameraId, const char* feature,
                                                          const char* access);
// What one camera did with its frames since its configuration was installed. A frame counts as
// delivered once the frame callback returned; produced = delivered + incomplete + lost, apart from
// the frame in a callback at the moment. The camera's clock never waits for its delivery thread:
// a frame whose time came is produced, and lost when it finds no buffer or the thread too late.
struct KvxSimFrameCounters {
    uint64_t produced;    // frames the camera made
    uint64_t delivered;   // complete frames handed to a frame callback
    uint64_t incomplete;  // incomplete frames handed to a frame callback
    uint64_t lost;        // lostNoBuffer + lostLate
    // Time the delivery thread spent inside frame callbacks, summed, in nanoseconds: what the
    // host's side of the SDK costs it per frame.
    uint64_t callbackNanoseconds;
    uint64_t lostNoBuffer;  // frames made while no buffer was queued
    // Frames whose time passed while the delivery thread was busy (in a frame callback, say) and
    // that a later frame had overtaken once it got to them: their IDs skipped, their time stamps
    // kept on the camera's grid.
    uint64_t lostLate;
};

// Where a camera's frame records are now, as the SDK sees them: announced, and of those queued for
// filling; whether its capture engine runs and whether it acquires (between "AcquisitionStart"
// and "AcquisitionStop"). What a host holds is the announced records that are not queued.
struct KvxSimCaptureState {
    uint32_t announced;
    uint32_t queued;
    int32_t engineRunning;
    int32_t acquiring;
};
// 0 with the state filled, -1 for an unknown camera.
typedef int32_t(PLATFORM_CALL* KvxSim_ReadCaptureState_t)(const char* cameraId, KvxSimCaptureState* state);

// Fires a hardware edge on an input line ("Line0", ...) of the camera with that ID: every trigger
// (AcquisitionStart, FrameStart) that is on with that source and whose "TriggerActivation"
// matches the edge fires. Returns the number of triggers fired, -1 for an unknown or closed camera.
typedef int32_t(PLATFORM_CALL* KvxSim_FireLineEdge_t)(const char* cameraId, const char* line, int32_t rising);
// The handle of the camera with that ID, as KvxCameraOpen gives it (null for an unknown camera), so
// that a test can change the camera's features through the SDK's own entry points.
typedef void*(PLATFORM_CALL* KvxSim_CameraHandle_t)(const char* cameraId);
// 0 with the counters filled, -1 for an unknown camera.
typedef int32_t(PLATFORM_CALL* KvxSim_ReadFrameCounters_t)(const char* cameraId, KvxSimFrameCounters* counters);

// A camera feature's value as text, read without a journal line and whether the camera is open
// or not: Int in decimal, Float with 15 significant digits, Enum its entry name, Bool 0 or 1.
// With `selectorEntry` not null, the value that entry of the feature's selector holds. Copies
// at most size - 1 bytes plus a terminator. Returns 0, or KvxErrorApiNotStarted,
// KvxErrorNotFound (camera or feature), KvxErrorWrongType (no value), KvxErrorInvalidValue
// (not an entry of its selector, or the feature has none), KvxErrorMoreData (buffer too small).
typedef int32_t(PLATFORM_CALL* KvxSim_ReadFeature_t)(const char* cameraId, const char* feature,
                                                     const char* selectorEntry, char* value, size_t size);

}  // extern "C"

// Every control function once. The lookups of tests, tools and benchmarks are made from these
// lists, so that a name typed wrong, or a function looked up under another's type, cannot compile.
// Both libraries export the common ones.
// clang-format off
#define KVXSIM_COMMON_CONTROLS(X)                                                                   \
    X(KvxSim_InjectFault) X(KvxSim_InjectFaultAfter) X(KvxSim_ClearFaults) X(KvxSim_ReadJournal)   \
    X(KvxSim_ClearJournal) X(KvxSim_SetJournal) X(KvxSim_LoadConfiguration)
// clang-format on
// Only the camera library exports these.
// clang-format off
#define KVXSIM_CAMERA_CONTROLS(X)                                                                   \
    X(KvxSim_AddCameraAfterNextCount) X(KvxSim_SetFeatureAccess) X(KvxSim_ReadFeature)              \
    X(KvxSim_FireLineEdge) X(KvxSim_ReadFrameCounters) X(KvxSim_ReadCaptureState) X(KvxSim_CameraHandle)    \
    X(KvxSim_ListedCameraId)
// clang-format on

// One pointer per control function, null until resolved from a loaded library.
struct KvxSimControls {
#define KVXSIM_CONTROL_SLOT(name) name##_t name = nullptr;
    KVXSIM_COMMON_CONTROLS(KVXSIM_CONTROL_SLOT)
    KVXSIM_CAMERA_CONTROLS(KVXSIM_CONTROL_SLOT)
#undef KVXSIM_CONTROL_SLOT

    // Looks every function up with `find(name)`, which answers the library's symbol or null.
    // True when the library has every common one and, with `camera`, every camera one too.
    template <typename Find>
    bool Resolve(Find find, bool camera) {
        bool complete = true;
// NOLINTBEGIN(bugprone-macro-parentheses): name is the member assigned, not a value.
#define KVXSIM_CONTROL_FIND(name)                   \
    name = reinterpret_cast<name##_t>(find(#name)); \
    complete = complete && name != nullptr;
        // NOLINTEND(bugprone-macro-parentheses)
        KVXSIM_COMMON_CONTROLS(KVXSIM_CONTROL_FIND)
        if (!camera) return complete;
        KVXSIM_CAMERA_CONTROLS(KVXSIM_CONTROL_FIND)
#undef KVXSIM_CONTROL_FIND
        return complete;
    }
};
