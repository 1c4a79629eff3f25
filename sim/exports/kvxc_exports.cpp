// kvxc_exports.cpp - the camera SDK entry points of the simulated KvxC library.
//
// Each function only frames the call (sim/frame/sim_call.h: journal line, faults, no exception
// out) and hands it, with its arguments as they came, to the camera model (sim/model/: the
// session, the cameras, their features) or to the camera's capture (sim/capture/), which check
// them and do the work. Where a call reaches both (a camera's close, a command, the calls that
// end delivery) the export only puts the two in order under the session lock and waits for the
// delivery thread outside it. The entry points of the frame path that come later answer "not
// implemented" once the SDK is started; the two that test builds leave out live in
// kvxc_optional_exports.cpp.
#include <cstdint>

#include "sdk/kvx_api.h"
#include "sim/capture/sim_capture.h"
#include "sim/exports/sim_entry_points.h"
#include "sim/frame/sim_call.h"
#include "sim/model/sim_sdk.h"

using kvxsim::Args;
using kvxsim::Camera;
using kvxsim::Capture;
using kvxsim::FeatureSet;
using kvxsim::Guarded;
using kvxsim::HandleKind;
using kvxsim::Registry;
using kvxsim::Sdk;

namespace {

// Writes a handle into the journal line as the symbol that Describe gives for it, not as a raw
// pointer. It returns `args`, so the other arguments can be chained behind it.
Args& H(Args& args, const void* handle) { return args.Symbol(Sdk::Get().Describe(handle)); }

// Entry points of the frame path that come later: they answer once the SDK is started.
KvxError_t StartedButNotImplemented() {
    // Before the start Locked answers with its own status and the lambda does not run. The
    // caller's arguments are not looked at, so a bad handle or a null pointer gets
    // KvxErrorNotImplemented as well once the session is started.
    return Sdk::Get().Locked([](Registry&) { return KvxErrorNotImplemented; });
}

// Runs body(Capture&) on an open camera's capture under the session lock.
template <typename Body>
KvxError_t WithCapture(KvxHandle_t handle, Body&& body) {
    // Capture::Of has to be called inside the lambda, because it may create the capture and needs
    // the session lock for that. What `body` returns becomes the status of the call.
    return Sdk::Get().WithOpenCamera(handle, [&](Camera& found) { return body(Capture::Of(found)); });
}

// The same, then waits until no frame of the camera is in a frame callback any more: after the
// call the SDK no longer touches the frames it ended, flushed or revoked.
template <typename Body>
KvxError_t EndingDelivery(KvxHandle_t handle, Body&& body) {
    // Stays null when the handle does not lead to an open camera; then there is no delivery to
    // wait for.
    Capture* capture = nullptr;
    // The pointer is taken before `body` runs, so the wait below also happens when `body` refuses
    // the call. It may be used after the lock is released because a capture is never freed.
    const KvxError_t status = WithCapture(handle, [&](Capture& found) {
        capture = &found;
        return body(found);
    });
    // This must stay outside the session lock. A frame callback may itself call into the SDK, for
    // example to queue its frame again, and would block on that lock; waiting with the lock held
    // would then stall both threads until the 2000 ms of kIdleWaitMs ran out. Called from within a
    // frame callback it does not wait, since the callback would be waiting for itself.
    if (capture != nullptr) capture->WaitUntilIdle();
    return status;
}

}  // namespace

// --- Session and cameras ------------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxStartup(const char* configPath) {
    // `configPath` goes into the journal and nowhere else: Startup takes no argument. The null
    // behind the function's name stands where the feature calls pass the name of their feature.
    return Guarded(
        "KvxStartup", nullptr, [&](Args& a) { a.Text(configPath); }, [] { return Sdk::Get().Startup(); });
}

// Has no status to return, hence GuardedVoid. It goes through EndSession and not straight to the
// session, because the last shutdown also has to end the captures and then stop their delivery
// threads outside the session lock.
extern "C" PLATFORM_EXPORT void KVX_CALL KvxShutdown(void) {
    kvxsim::GuardedVoid(
        "KvxShutdown", [](Args&) {}, [] { kvxsim::EndSession(); });
}

// The journal line holds the list pointer and both sizes, but not `numFound`, which is an output.
// Checking the pointers and `sizeofInfo` is left to ListCameras.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCamerasList(KvxCameraInfo* list, uint32_t listLength,
                                                              uint32_t* numFound, uint32_t sizeofInfo) {
    return Guarded(
        "KvxCamerasList", nullptr, [&](Args& a) { a.Pointer(list).UInt(listLength).UInt(sizeofInfo); },
        [&] { return Sdk::Get().ListCameras(list, listLength, numFound, sizeofInfo); });
}

// Finds the camera through its handle and therefore needs it open; KvxCameraInfoQuery below takes
// the ID and makes no such demand here.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCameraInfoQueryByHandle(KvxHandle_t camera, KvxCameraInfo* info,
                                                                          uint32_t sizeofInfo) {
    return Guarded(
        "KvxCameraInfoQueryByHandle", nullptr, [&](Args& a) { H(a, camera).UInt(sizeofInfo); },
        [&] {
            return Sdk::Get().WithOpenCamera(camera, [&](Camera& found) { return found.InfoQuery(info, sizeofInfo); });
        });
}

// Works from the camera ID alone, so a caller can ask about a camera before opening it. `info` is
// not journalled, its size is.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCameraInfoQuery(const char* cameraId, KvxCameraInfo* info,
                                                                  uint32_t sizeofInfo) {
    return Guarded(
        "KvxCameraInfoQuery", nullptr, [&](Args& a) { a.Text(cameraId).UInt(sizeofInfo); },
        [&] { return Sdk::Get().CameraInfo(cameraId, info, sizeofInfo); });
}

// `accessMode` is journalled but not handed to OpenCamera, so it has no influence on how the
// camera is opened. The new handle comes back through `camera`.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCameraOpen(const char* cameraId, uint32_t accessMode,
                                                             KvxHandle_t* camera) {
    return Guarded(
        "KvxCameraOpen", nullptr, [&](Args& a) { a.Text(cameraId).UInt(accessMode); },
        [&] { return Sdk::Get().OpenCamera(cameraId, camera); });
}

// Closes in three steps whose order matters: under the session lock the camera is closed and its
// capture forgets its frames, then the call waits for a running frame callback, and last the
// delivery thread is stopped. The last two steps run without the lock, since the delivery thread
// may need it to finish its current item.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCameraClose(KvxHandle_t camera) {
    return Guarded(
        "KvxCameraClose", nullptr, [&](Args& a) { H(a, camera); },
        [&] {
            // Tells the part after the lock whether a camera was found at all, separately from
            // `status`, which may also be a refusal.
            Capture* closed = nullptr;
            const KvxError_t status = Sdk::Get().WithOpenCamera(camera, [&](Camera& found) -> KvxError_t {
                // Taken before the camera is asked to close, so that a refused close still passes
                // through the wait below.
                closed = &Capture::Of(found);
                const KvxError_t refusal = found.CloseAsked();
                // A refused close leaves the capture alone: its frames stay announced and the
                // acquisition goes on.
                if (refusal != KvxErrorSuccess) return refusal;
                // Runs in the same locked section as CloseAsked, so no other call under the
                // session lock can find the camera closed while its capture still holds frames.
                closed->ClosedLocked();
                return KvxErrorSuccess;
            });
            if (closed == nullptr) return status;
            // Comes before the thread is stopped, so that the caller may reuse its frame buffers
            // after the close. The wait is bounded by kIdleWaitMs, so a stuck callback delays the
            // close but does not hang it.
            closed->WaitUntilIdle();
            // After a refusal the camera is still open and needs its delivery thread. When a frame
            // callback closes its own camera, the thread cannot wait for itself: it is told to
            // stop and ends once the callback has returned.
            if (status == KvxErrorSuccess) closed->StopDelivery();
            return status;
        });
}

// --- Features --------------------------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeaturesList(KvxHandle_t handle, KvxFeatureInfo* list,
                                                               uint32_t listLength, uint32_t* numFound,
                                                               uint32_t sizeofInfo) {
    // WithFeatures takes the handle without demanding that it be a camera's, unlike
    // WithOpenCamera: handles of other kinds have feature sets too, as the check in
    // KvxFeatureCommandRun shows.
    return Guarded(
        "KvxFeaturesList", nullptr, [&](Args& a) { H(a, handle).Pointer(list).UInt(listLength).UInt(sizeofInfo); },
        [&] {
            return Sdk::Get().WithFeatures(
                handle, [&](FeatureSet& f) { return f.List(list, listLength, numFound, sizeofInfo); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureInfoQuery(KvxHandle_t handle, const char* name,
                                                                   KvxFeatureInfo* info, uint32_t sizeofInfo) {
    // The feature name is passed twice: to Guarded as the call's feature, and to the journal line
    // as one of the arguments. All the feature calls that take a name do the same.
    return Guarded(
        "KvxFeatureInfoQuery", name, [&](Args& a) { H(a, handle).Text(name).UInt(sizeofInfo); },
        [&] {
            return Sdk::Get().WithFeatures(handle, [&](FeatureSet& f) { return f.InfoQuery(name, info, sizeofInfo); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureListSelected(KvxHandle_t handle, const char* name,
                                                                      KvxFeatureInfo* list, uint32_t listLength,
                                                                      uint32_t* numFound, uint32_t sizeofInfo) {
    // The arguments serve the journal alone: neither `list` nor `numFound` is written, so a caller
    // must look at the status before it reads them.
    return Guarded(
        "KvxFeatureListSelected", name,
        [&](Args& a) { H(a, handle).Text(name).Pointer(list).UInt(listLength).UInt(sizeofInfo); },
        StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureAccessQuery(KvxHandle_t handle, const char* name,
                                                                     KvxBool_t* isReadable, KvxBool_t* isWriteable) {
    // Both answers come from a single AccessQuery, so they describe the feature at the same
    // moment. Neither output pointer appears in the journal line.
    return Guarded(
        "KvxFeatureAccessQuery", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] {
            return Sdk::Get().WithFeatures(handle,
                                           [&](FeatureSet& f) { return f.AccessQuery(name, isReadable, isWriteable); });
        });
}

// The getters all follow this pattern: handle and name are journalled, the output pointer is not,
// and the feature set finds the feature and checks its type.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureIntGet(KvxHandle_t handle, const char* name, int64_t* value) {
    return Guarded(
        "KvxFeatureIntGet", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] { return Sdk::Get().WithFeatures(handle, [&](FeatureSet& f) { return f.IntGet(name, value); }); });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureIntSet(KvxHandle_t handle, const char* name, int64_t value) {
    return Guarded(
        "KvxFeatureIntSet", name, [&](Args& a) { H(a, handle).Text(name).Int(value); },
        [&] {
            // Setters go through WithWrittenFeature, which is given the name besides the handle,
            // so the session knows which feature is being written. A new setter that used
            // WithFeatures would bypass whatever the session does on a write.
            return Sdk::Get().WithWrittenFeature(handle, name, [&](FeatureSet& f) { return f.IntSet(name, value); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureIntRangeQuery(KvxHandle_t handle, const char* name,
                                                                       int64_t* min, int64_t* max) {
    // Both bounds are fetched in one call, so a write to another feature cannot fall between
    // reading the minimum and the maximum.
    return Guarded(
        "KvxFeatureIntRangeQuery", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] { return Sdk::Get().WithFeatures(handle, [&](FeatureSet& f) { return f.IntRange(name, min, max); }); });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureIntIncrementQuery(KvxHandle_t handle, const char* name,
                                                                           int64_t* increment) {
    return Guarded(
        "KvxFeatureIntIncrementQuery", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] {
            // The answer has one output and no flag for a missing increment; the float query has
            // `hasIncrement` for that.
            return Sdk::Get().WithFeatures(handle, [&](FeatureSet& f) { return f.IntIncrement(name, increment); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureIntValidValueSetQuery(KvxHandle_t handle, const char* name,
                                                                               int64_t* values, uint32_t bufferSize,
                                                                               uint32_t* setSize) {
    // `values` and `bufferSize` are journalled, but no value is stored and `setSize` keeps what
    // the caller put there.
    return Guarded(
        "KvxFeatureIntValidValueSetQuery", name,
        [&](Args& a) { H(a, handle).Text(name).Pointer(values).UInt(bufferSize); }, StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureFloatGet(KvxHandle_t handle, const char* name, double* value) {
    return Guarded(
        "KvxFeatureFloatGet", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] { return Sdk::Get().WithFeatures(handle, [&](FeatureSet& f) { return f.FloatGet(name, value); }); });
}

// Takes the same way as the integer setter, with the value journalled as a double. Whether it lies
// in the feature's range is for FloatSet to decide.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureFloatSet(KvxHandle_t handle, const char* name, double value) {
    return Guarded(
        "KvxFeatureFloatSet", name, [&](Args& a) { H(a, handle).Text(name).Double(value); },
        [&] {
            return Sdk::Get().WithWrittenFeature(handle, name, [&](FeatureSet& f) { return f.FloatSet(name, value); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureFloatRangeQuery(KvxHandle_t handle, const char* name,
                                                                         double* min, double* max) {
    // The limits are doubles as FloatRange reports them; no rounding or conversion happens on the
    // way to the caller.
    return Guarded(
        "KvxFeatureFloatRangeQuery", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] { return Sdk::Get().WithFeatures(handle, [&](FeatureSet& f) { return f.FloatRange(name, min, max); }); });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureFloatIncrementQuery(KvxHandle_t handle, const char* name,
                                                                             KvxBool_t* hasIncrement,
                                                                             double* increment) {
    // Two outputs are filled by one call: `hasIncrement` says whether the feature has a step at
    // all, and `increment` holds the step.
    return Guarded(
        "KvxFeatureFloatIncrementQuery", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] {
            return Sdk::Get().WithFeatures(
                handle, [&](FeatureSet& f) { return f.FloatIncrement(name, hasIncrement, increment); });
        });
}

// The caller gets a pointer to the entry's name, not a copy, which is why no buffer size is
// passed. The string is not the caller's to free or change.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumGet(KvxHandle_t handle, const char* name,
                                                                 const char** value) {
    return Guarded(
        "KvxFeatureEnumGet", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] { return Sdk::Get().WithFeatures(handle, [&](FeatureSet& f) { return f.EnumGet(name, value); }); });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumSet(KvxHandle_t handle, const char* name,
                                                                 const char* value) {
    // The entry is chosen by its name, and that text is what the journal shows. A caller with an
    // integer value has to turn it into a name first, with KvxFeatureEnumAsString.
    return Guarded(
        "KvxFeatureEnumSet", name, [&](Args& a) { H(a, handle).Text(name).Text(value); },
        [&] {
            return Sdk::Get().WithWrittenFeature(handle, name, [&](FeatureSet& f) { return f.EnumSet(name, value); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumRangeQuery(KvxHandle_t handle, const char* name,
                                                                        const char** names, uint32_t arrayLength,
                                                                        uint32_t* numFilled) {
    // `names` is an array of `arrayLength` pointers that the caller provides; the array belongs to
    // the caller, the strings it is filled with do not.
    return Guarded(
        "KvxFeatureEnumRangeQuery", name, [&](Args& a) { H(a, handle).Text(name).Pointer(names).UInt(arrayLength); },
        [&] {
            return Sdk::Get().WithFeatures(
                handle, [&](FeatureSet& f) { return f.EnumRange(name, names, arrayLength, numFilled); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumIsAvailable(KvxHandle_t handle, const char* name,
                                                                         const char* value, KvxBool_t* isAvailable) {
    // Asks about a single entry without selecting it, so it takes the reading path through
    // WithFeatures and not the one for written features.
    return Guarded(
        "KvxFeatureEnumIsAvailable", name, [&](Args& a) { H(a, handle).Text(name).Text(value); },
        [&] {
            return Sdk::Get().WithFeatures(handle,
                                           [&](FeatureSet& f) { return f.EnumIsAvailable(name, value, isAvailable); });
        });
}

// Translates an entry's name into its integer; KvxFeatureEnumAsString goes the other way. Neither
// changes the value the feature has now.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumAsInt(KvxHandle_t handle, const char* name,
                                                                   const char* value, int64_t* intValue) {
    return Guarded(
        "KvxFeatureEnumAsInt", name, [&](Args& a) { H(a, handle).Text(name).Text(value); },
        [&] {
            return Sdk::Get().WithFeatures(handle, [&](FeatureSet& f) { return f.EnumAsInt(name, value, intValue); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumAsString(KvxHandle_t handle, const char* name,
                                                                      int64_t intValue, const char** stringValue) {
    // The integer to translate is an input and is journalled; the resulting name comes back as a
    // pointer, as with KvxFeatureEnumGet.
    return Guarded(
        "KvxFeatureEnumAsString", name, [&](Args& a) { H(a, handle).Text(name).Int(intValue); },
        [&] {
            return Sdk::Get().WithFeatures(handle,
                                           [&](FeatureSet& f) { return f.EnumAsString(name, intValue, stringValue); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumEntryGet(KvxHandle_t handle, const char* name,
                                                                      const char* entryName, void* entry,
                                                                      uint32_t sizeofEntry) {
    // `entry` is an untyped block whose size the caller states. The size is journalled and the
    // block stays untouched.
    return Guarded(
        "KvxFeatureEnumEntryGet", name, [&](Args& a) { H(a, handle).Text(name).Text(entryName).UInt(sizeofEntry); },
        StartedButNotImplemented);
}

// Here the text is copied into the caller's buffer, unlike with KvxFeatureEnumGet, so the result
// does not depend on how long the library keeps its own string. `bufferSize` limits the copy and
// `sizeFilled` reports on it.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureStringGet(KvxHandle_t handle, const char* name, char* buffer,
                                                                   uint32_t bufferSize, uint32_t* sizeFilled) {
    return Guarded(
        "KvxFeatureStringGet", name, [&](Args& a) { H(a, handle).Text(name).UInt(bufferSize); },
        [&] {
            return Sdk::Get().WithFeatures(
                handle, [&](FeatureSet& f) { return f.StringGet(name, buffer, bufferSize, sizeFilled); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureStringSet(KvxHandle_t handle, const char* name,
                                                                   const char* value) {
    // The new text is journalled in full next to the feature's name, then written along the path
    // for written features.
    return Guarded(
        "KvxFeatureStringSet", name, [&](Args& a) { H(a, handle).Text(name).Text(value); },
        [&] {
            return Sdk::Get().WithWrittenFeature(handle, name, [&](FeatureSet& f) { return f.StringSet(name, value); });
        });
}

// Gives the caller the length to plan for before it calls KvxFeatureStringGet or
// KvxFeatureStringSet.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureStringMaxlengthQuery(KvxHandle_t handle, const char* name,
                                                                              uint32_t* maxLength) {
    return Guarded(
        "KvxFeatureStringMaxlengthQuery", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] {
            return Sdk::Get().WithFeatures(handle, [&](FeatureSet& f) { return f.StringMaxLength(name, maxLength); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureBoolGet(KvxHandle_t handle, const char* name,
                                                                 KvxBool_t* value) {
    return Guarded(
        "KvxFeatureBoolGet", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] { return Sdk::Get().WithFeatures(handle, [&](FeatureSet& f) { return f.BoolGet(name, value); }); });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureBoolSet(KvxHandle_t handle, const char* name,
                                                                 KvxBool_t value) {
    // The value is journalled with Bool, so the line shows a truth value and not a plain number.
    return Guarded(
        "KvxFeatureBoolSet", name, [&](Args& a) { H(a, handle).Text(name).Bool(value); },
        [&] {
            return Sdk::Get().WithWrittenFeature(handle, name, [&](FeatureSet& f) { return f.BoolSet(name, value); });
        });
}

// Runs the command on the feature set and then, for a camera's own handle, lets the session and
// the capture act on it. The capture decides under the lock whether the caller has to wait for a
// first frame, and the wait itself follows after the lock is released.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureCommandRun(KvxHandle_t handle, const char* name) {
    return Guarded(
        "KvxFeatureCommandRun", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] {
            // Is set only when the capture asks for a wait; it stays null for a failed command,
            // another kind of handle or a command that returns at once.
            Capture* started = nullptr;
            // The tag tells which kind of handle this is and which camera it belongs to. The plain
            // WithFeatures gives its callback the feature set alone, which would not be enough to
            // reach the capture.
            const KvxError_t status =
                Sdk::Get().WithTaggedFeatures(handle, [&](FeatureSet& f, const kvxsim::HandleTag& tag) {
                    // The feature set goes first: it settles whether the command exists and may
                    // run now, and the acquisition must not move on a command that was refused.
                    const KvxError_t run = f.CommandRun(name);
                    // A handle of another kind may carry a command with the same name, such as
                    // "AcquisitionStart"; without the check on the kind it would act on the
                    // camera's acquisition.
                    if (run != KvxErrorSuccess || tag.kind != HandleKind::Camera) return run;
                    // The session hears of the command before the capture does, both in the same
                    // locked section, so no other call can see one of them without the other.
                    Sdk::Get().CommandRanLocked(*tag.camera, name);
                    Capture& capture = Capture::Of(*tag.camera);
                    if (capture.CommandRanLocked(name)) started = &capture;
                    return run;
                });
            // The first frame is delivered by another thread, which needs the session lock to take
            // a frame from the queue, so this wait has to come after the lock is released. It ends
            // after 2000 ms at the latest, and `status` stays as the command left it even if no
            // frame came.
            if (started != nullptr) started->AwaitFirstFrame();
            return status;
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureCommandIsDone(KvxHandle_t handle, const char* name,
                                                                       KvxBool_t* isDone) {
    // Reads the state of a command and runs nothing, so neither the session nor the capture is
    // told of it.
    return Guarded(
        "KvxFeatureCommandIsDone", name, [&](Args& a) { H(a, handle).Text(name); },
        [&] { return Sdk::Get().WithFeatures(handle, [&](FeatureSet& f) { return f.CommandIsDone(name, isDone); }); });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureRawGet(KvxHandle_t handle, const char* name, char* buffer,
                                                                uint32_t bufferSize, uint32_t* sizeFilled) {
    // The caller's `bufferSize` is journalled, while `buffer` and `sizeFilled` are left as they
    // were.
    return Guarded(
        "KvxFeatureRawGet", name, [&](Args& a) { H(a, handle).Text(name).UInt(bufferSize); }, StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureRawSet(KvxHandle_t handle, const char* name,
                                                                const char* buffer, uint32_t bufferSize) {
    // The journal shows the address and the size of `buffer`, not the bytes in it.
    return Guarded(
        "KvxFeatureRawSet", name, [&](Args& a) { H(a, handle).Text(name).Pointer(buffer).UInt(bufferSize); },
        StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureRawLengthQuery(KvxHandle_t handle, const char* name,
                                                                        uint32_t* length) {
    return Guarded(
        "KvxFeatureRawLengthQuery", name, [&](Args& a) { H(a, handle).Text(name); }, StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureInvalidationRegister(KvxHandle_t handle, const char* name,
                                                                              KvxInvalidationCallback callback,
                                                                              void* userContext) {
    // A function pointer does not convert to `const void*` by itself, hence the cast. It serves
    // the journal; the callback is not kept, so it is never called from here.
    return Guarded(
        "KvxFeatureInvalidationRegister", name,
        [&](Args& a) { H(a, handle).Text(name).Pointer(reinterpret_cast<const void*>(callback)).Pointer(userContext); },
        StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureInvalidationUnregister(KvxHandle_t handle, const char* name,
                                                                                KvxInvalidationCallback callback) {
    // Callback and name together are what the caller would identify a registration by, so both are
    // journalled. There is no `userContext` to match.
    return Guarded(
        "KvxFeatureInvalidationUnregister", name,
        [&](Args& a) { H(a, handle).Text(name).Pointer(reinterpret_cast<const void*>(callback)); },
        StartedButNotImplemented);
}

// --- Acquisition -----------------------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxPayloadSizeGet(KvxHandle_t camera, uint32_t* payloadSize) {
    // Lets the caller size its buffers before it announces them. By the rule in sim_capture.h, a
    // 640 by 480 image at 8 bits per pixel takes 307200 bytes, plus the configured chunk data. The
    // value holds for the current settings and has to be asked again after a change of size or
    // pixel format.
    return Guarded(
        "KvxPayloadSizeGet", nullptr, [&](Args& a) { H(a, camera); },
        [&] {
            return Sdk::Get().WithOpenCamera(camera,
                                             [&](Camera& found) { return kvxsim::PayloadSize(found, payloadSize); });
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFrameAnnounce(KvxHandle_t camera, const KvxFrame_t* frame,
                                                                uint32_t sizeofFrame) {
    // The frame is journalled by its address, not its content. Announcing ends no delivery, so
    // this uses WithCapture and returns without waiting for the delivery thread.
    return Guarded(
        "KvxFrameAnnounce", nullptr, [&](Args& a) { H(a, camera).Pointer(frame).UInt(sizeofFrame); },
        [&] { return WithCapture(camera, [&](Capture& found) { return found.AnnounceLocked(frame, sizeofFrame); }); });
}

// After the return the caller may free the frame's buffer, hence EndingDelivery. The wait covers
// the whole camera: a callback that is busy with another frame delays this call as well.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFrameRevoke(KvxHandle_t camera, const KvxFrame_t* frame) {
    return Guarded(
        "KvxFrameRevoke", nullptr, [&](Args& a) { H(a, camera).Pointer(frame); },
        [&] { return EndingDelivery(camera, [&](Capture& found) { return found.RevokeLocked(frame); }); });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFrameRevokeAll(KvxHandle_t camera) {
    // Does in one locked section what separate revocations would do in many, with a single wait at
    // the end instead of one for each frame.
    return Guarded(
        "KvxFrameRevokeAll", nullptr, [&](Args& a) { H(a, camera); },
        [&] { return EndingDelivery(camera, [](Capture& found) { return found.RevokeAllLocked(); }); });
}

// Starts the capture side alone. The acquisition has a state of its own and begins with the
// "AcquisitionStart" command through KvxFeatureCommandRun.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCaptureStart(KvxHandle_t camera) {
    return Guarded(
        "KvxCaptureStart", nullptr, [&](Args& a) { H(a, camera); },
        [&] { return WithCapture(camera, [](Capture& found) { return found.StartLocked(); }); });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCaptureEnd(KvxHandle_t camera) {
    // A callback that began before the end may still be running when EndLocked returns, so the
    // call waits for it before the caller may touch its frames.
    return Guarded(
        "KvxCaptureEnd", nullptr, [&](Args& a) { H(a, camera); },
        [&] { return EndingDelivery(camera, [](Capture& found) { return found.EndLocked(); }); });
}

// The callback is stored together with the queued frame, so different frames may have different
// ones. A frame callback may call this to queue its frame again: no session lock is held while it
// runs, and this call does not wait for the delivery thread.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCaptureFrameQueue(KvxHandle_t camera, const KvxFrame_t* frame,
                                                                    KvxFrameCallback callback) {
    return Guarded(
        "KvxCaptureFrameQueue", nullptr,
        [&](Args& a) { H(a, camera).Pointer(frame).Pointer(reinterpret_cast<const void*>(callback)); },
        [&] { return WithCapture(camera, [&](Capture& found) { return found.QueueLocked(frame, callback); }); });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCaptureFrameWait(KvxHandle_t camera, const KvxFrame_t* frame,
                                                                   uint32_t timeoutMs) {
    // `timeoutMs` is journalled, but no time is spent: the call answers at once, whether or not
    // the frame has been delivered.
    return Guarded(
        "KvxCaptureFrameWait", nullptr, [&](Args& a) { H(a, camera).Pointer(frame).UInt(timeoutMs); },
        StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCaptureQueueFlush(KvxHandle_t camera) {
    // Flushing empties the queue but cannot call back a frame that is already in its callback; the
    // wait in EndingDelivery covers that one.
    return Guarded(
        "KvxCaptureQueueFlush", nullptr, [&](Args& a) { H(a, camera); },
        [&] { return EndingDelivery(camera, [](Capture& found) { return found.FlushLocked(); }); });
}

// --- System, memory, settings ----------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxTransportLayersList(void* list, uint32_t listLength,
                                                                      uint32_t* numFound, uint32_t sizeofInfo) {
    // The list is passed as `void*`, so `sizeofInfo` is the one thing that tells how large the
    // caller takes an element to be. It is journalled for that reason, next to the length.
    return Guarded(
        "KvxTransportLayersList", nullptr, [&](Args& a) { a.Pointer(list).UInt(listLength).UInt(sizeofInfo); },
        StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxInterfacesList(void* list, uint32_t listLength, uint32_t* numFound,
                                                                 uint32_t sizeofInfo) {
    // Takes the same path as the transport layers: nothing is written to `list` or `numFound`, so
    // their content means nothing after the call.
    return Guarded(
        "KvxInterfacesList", nullptr, [&](Args& a) { a.Pointer(list).UInt(listLength).UInt(sizeofInfo); },
        StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxMemoryRead(KvxHandle_t handle, uint64_t address, uint32_t bufferSize,
                                                             char* data, uint32_t* sizeComplete) {
    // `data` is an output here and is left out of the journal line; the write below journals its
    // `data` because there it is an input.
    return Guarded(
        "KvxMemoryRead", nullptr, [&](Args& a) { H(a, handle).UInt(address).UInt(bufferSize); },
        StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxMemoryWrite(KvxHandle_t handle, uint64_t address, uint32_t bufferSize,
                                                              const char* data, uint32_t* sizeComplete) {
    // Address, size and source pointer are journalled, but no memory of the device changes and
    // `sizeComplete` is not set.
    return Guarded(
        "KvxMemoryWrite", nullptr, [&](Args& a) { H(a, handle).UInt(address).UInt(bufferSize).Pointer(data); },
        StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSettingsSave(KvxHandle_t handle, const char* filePath,
                                                               const void* settings, uint32_t sizeofSettings) {
    // The path is journalled as text and the settings block by address and size. No file is
    // created or changed.
    return Guarded(
        "KvxSettingsSave", nullptr,
        [&](Args& a) { H(a, handle).Text(filePath).Pointer(settings).UInt(sizeofSettings); }, StartedButNotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSettingsLoad(KvxHandle_t handle, const char* filePath,
                                                               const void* settings, uint32_t sizeofSettings) {
    // Does not open the file, so a path that does not exist gets the same answer as a good one,
    // and no feature of the camera changes.
    return Guarded(
        "KvxSettingsLoad", nullptr,
        [&](Args& a) { H(a, handle).Text(filePath).Pointer(settings).UInt(sizeofSettings); }, StartedButNotImplemented);
}
