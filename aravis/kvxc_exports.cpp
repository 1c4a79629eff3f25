// kvxc_exports.cpp - the 56 entry points of the camera SDK contract on Aravis.
//
// Every export checks, in this order: the start, the handle (KvxErrorBadHandle), record sizes
// (KvxErrorStructSize), null pointers and names (KvxErrorBadParameter); then the feature set or
// the camera's frames answer. No exception leaves an export.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "aravis/arv_entry_points.h"
#include "aravis/sdk_state.h"

using kvxarv::Camera;
using kvxarv::FeatureSet;
using kvxarv::HandleKind;
using kvxarv::HandleTarget;
using kvxarv::Sdk;

namespace {

// Wraps the body of each export but KvxVersionQuery, KvxStartup and KvxShutdown. It tests the
// start first, so a call before KvxStartup answers KvxErrorApiNotStarted whatever its other
// arguments are. The body runs at once on the caller's thread, which is why the exports can hand
// in lambdas that capture their parameters by reference.
template <typename Body>
KvxError_t Guarded(Body&& body) noexcept {
    // Sdk::Get() and Started() sit inside the try as well, because the function is noexcept: an
    // exception that got past the catch would end the process instead of giving the caller a
    // status.
    try {
        if (!Sdk::Get().Started()) return KvxErrorApiNotStarted;
        return body();
    } catch (...) {
        // Whatever was thrown, such as std::bad_alloc from one of the local vectors, becomes this
        // one code, since a C caller cannot receive a C++ exception.
        return KvxErrorInternalFault;
    }
}

// Runs fn(FeatureSet&) on the features behind any handle.
template <typename Fn>
KvxError_t OnFeatures(KvxHandle_t handle, Fn&& fn) {
    HandleTarget target;
    // An unknown handle is refused before fn runs. The lambdas test record sizes and pointers
    // inside fn, so a call with both a bad handle and a null name answers KvxErrorBadHandle.
    if (!Sdk::Get().Resolve(handle, &target)) return KvxErrorBadHandle;
    // The transport layer's set is used directly. For other handles the camera decides in
    // WithFeatures, which also gets the handle, so no IsOpen test is made here as OnOpenCamera
    // makes one.
    if (target.kind == HandleKind::TransportLayer) return fn(target.transportLayer->Features());
    return target.camera->WithFeatures(handle, fn);
}

// A write or a command: once it succeeded, the set's invalidation callbacks run.
template <typename Fn>
KvxError_t OnFeaturesChanging(KvxHandle_t handle, Fn&& fn) {
    // Holds its own copy of the registrations, so the loop below does not touch the feature set. A
    // callback may register or unregister without disturbing the iteration, and such a change
    // first counts for the next successful write.
    std::vector<FeatureSet::Registration> affected;
    const KvxError_t status = OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
        const KvxError_t result = fn(set);
        // The list is taken while fn still has the set, and only for a successful result. A null
        // name, a wrong type or a refused value leaves `affected` empty, so no callback runs after
        // a failed write.
        if (result == KvxErrorSuccess) affected = set.Registrations();
        return result;
    });
    // The callbacks run after OnFeatures has returned, on the thread that made the write and
    // before its export returns. The registrations are not compared with the name just written:
    // each callback gets the name from its own registration, together with the handle used for
    // this write, which need not be the handle used to register.
    for (const FeatureSet::Registration& r : affected) {
        // Each callback has its own try, so one that throws does not keep the later ones from
        // running. Without it the exception would reach Guarded, and a write that succeeded would
        // be reported as KvxErrorInternalFault.
        try {
            r.callback(handle, r.name.c_str(), r.context);
        } catch (...) {}
    }
    // The status is that of the write or command itself; nothing a callback does can change it.
    return status;
}

// Runs fn(Camera&) for a camera handle of an open camera.
template <typename Fn>
KvxError_t OnOpenCamera(KvxHandle_t handle, Fn&& fn) {
    HandleTarget target;
    // The order of the tests matters: the kind is checked before target.camera is used, because a
    // transport layer handle resolves too. An unknown handle, a handle of another kind and a
    // camera that is not open give the same KvxErrorBadHandle.
    if (!Sdk::Get().Resolve(handle, &target) || target.kind != HandleKind::Camera || !target.camera->IsOpen())
        return KvxErrorBadHandle;
    return fn(*target.camera);
}

// The listing rule of the contract: a null array asks for the count; a short one is filled as
// far as it goes and answers KvxErrorMoreData; `numFound` gets the whole count.
template <typename T>
KvxError_t FillList(const std::vector<T>& items, T* list, uint32_t listLength, uint32_t* numFound) {
    *numFound = static_cast<uint32_t>(items.size());
    // The count is already written at this point, so a null list succeeds with it whatever
    // listLength says.
    if (list == nullptr) return KvxErrorSuccess;
    // Takes the smaller of room and items. With 5 items and listLength 3, three are copied,
    // numFound is 5 and the answer is KvxErrorMoreData. With listLength 8, five are copied, the
    // last three slots stay as they were and the answer is success. The explicit size_t is needed
    // because the two arguments may differ in type.
    const size_t filled = std::min<size_t>(listLength, items.size());
    std::copy(items.begin(), items.begin() + filled, list);
    // A non-null list of length 0 copies nothing, yet still answers KvxErrorMoreData when there
    // are items. With no items it answers success.
    return filled < items.size() ? KvxErrorMoreData : KvxErrorSuccess;
}

// Bytes into a caller's buffer: a null buffer asks for the size, a short one answers
// KvxErrorMoreData and stays untouched.
KvxError_t CopyOut(const char* bytes, uint32_t size, char* buffer, uint32_t bufferSize, uint32_t* sizeFilled) {
    // An exact fit is enough: 6 bytes go into a buffer of 6, while a buffer of 5 gets nothing and
    // sizeFilled becomes 6. Unlike FillList, there is no partial copy, because a cut string would
    // lose its terminating zero and a cut register value would be useless.
    if (buffer == nullptr || bufferSize < size) {
        if (sizeFilled != nullptr) *sizeFilled = size;
        // Both cases report the size needed; the status tells a size query from a buffer that was
        // too small.
        return buffer == nullptr ? KvxErrorSuccess : KvxErrorMoreData;
    }
    std::memcpy(buffer, bytes, size);
    // sizeFilled is optional here. The exports that call this insist on it only when there is no
    // buffer, since a size query would otherwise have nowhere to put its answer.
    if (sizeFilled != nullptr) *sizeFilled = size;
    return KvxErrorSuccess;
}

// Takes no arguments, so it can be given to Guarded directly as the body. The start is then still
// checked first, and the call answers KvxErrorNotImplemented only once the SDK is started.
KvxError_t NotImplementedHere() { return KvxErrorNotImplemented; }

}  // namespace

// --- Version, start-up, cameras ---------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxVersionQuery(KvxVersionInfo* info, uint32_t sizeofInfo) {
    // Answered before any start: it is the Aravis version this library runs on.
    if (sizeofInfo != sizeof(KvxVersionInfo)) return KvxErrorStructSize;
    // The size is tested before the pointer, the same order as in the exports that go through
    // Guarded.
    if (info == nullptr) return KvxErrorBadParameter;
    // These functions answer for the Aravis library loaded at run time, which may be newer than
    // the headers this code was built with.
    info->major = arv_get_major_version();
    info->minor = arv_get_minor_version();
    info->patch = arv_get_micro_version();
    return KvxErrorSuccess;
}

// Does not use Guarded, which would refuse the call with KvxErrorApiNotStarted before Startup()
// had a chance to run. It therefore has a try of its own that maps exceptions to the same code.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxStartup(const char* configPath) {
    try {
        return Sdk::Get().Startup();
    } catch (...) {
        return KvxErrorInternalFault;
    }
}

// Makes no start check, so a call without an earlier KvxStartup still reaches Sdk::Shutdown(). The
// return type is void, so an exception can only be swallowed: there is no status to carry it, and
// it must not cross into the C caller.
extern "C" PLATFORM_EXPORT void KVX_CALL KvxShutdown(void) {
    try {
        Sdk::Get().Shutdown();
    } catch (...) {}
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCamerasList(KvxCameraInfo* list, uint32_t listLength,
                                                              uint32_t* numFound, uint32_t sizeofInfo) {
    return Guarded([&]() -> KvxError_t {
        // The caller states the size of the record it was compiled with. A different size means a
        // different layout, and filling an array of such records would write at the wrong offsets,
        // so the call stops before anything is written.
        if (sizeofInfo != kKvxCameraInfoSize) return KvxErrorStructSize;
        if (numFound == nullptr) return KvxErrorBadParameter;
        // A null list is not refused here, unlike a null numFound; it goes on to ListCameras
        // together with its length.
        return Sdk::Get().ListCameras(list, listLength, numFound);
    });
}

// Finds the camera through its handle, so it answers for open cameras only. KvxCameraInfoQuery
// takes an id instead and makes no such test. The handle is judged before the record size: a
// closed camera with a wrong sizeofInfo gives KvxErrorBadHandle.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCameraInfoQueryByHandle(KvxHandle_t camera, KvxCameraInfo* info,
                                                                          uint32_t sizeofInfo) {
    return Guarded([&]() -> KvxError_t {
        return OnOpenCamera(camera, [&](Camera& found) -> KvxError_t {
            if (sizeofInfo != kKvxCameraInfoSize) return KvxErrorStructSize;
            if (info == nullptr) return KvxErrorBadParameter;
            return Sdk::Get().CameraInfo(found, info);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCameraInfoQuery(const char* cameraId, KvxCameraInfo* info,
                                                                  uint32_t sizeofInfo) {
    return Guarded([&]() -> KvxError_t {
        if (sizeofInfo != kKvxCameraInfoSize) return KvxErrorStructSize;
        // Both pointers are needed, the id to look the camera up and the record to fill. Whether
        // the id is known is decided by Sdk::CameraInfo, whose status is passed on unchanged.
        if (cameraId == nullptr || info == nullptr) return KvxErrorBadParameter;
        return Sdk::Get().CameraInfo(cameraId, info);
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCameraOpen(const char* cameraId, uint32_t accessMode,
                                                             KvxHandle_t* camera) {
    return Guarded([&]() -> KvxError_t {
        if (cameraId == nullptr || camera == nullptr) return KvxErrorBadParameter;
        // accessMode is handed on without a check of its range, so a mode that cannot be used has
        // to be turned down by Sdk::Open. The new handle comes back through `camera`.
        return Sdk::Get().Open(cameraId, accessMode, camera);
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCameraClose(KvxHandle_t camera) {
    return Guarded([&]() -> KvxError_t {
        // Closing goes through the Sdk, not through the camera object alone. A handle of a camera
        // that is not open is refused by OnOpenCamera and never reaches Close.
        return OnOpenCamera(camera, [](Camera& found) -> KvxError_t { return Sdk::Get().Close(found); });
    });
}

// --- Feature listing and access ------------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeaturesList(KvxHandle_t handle, KvxFeatureInfo* list,
                                                               uint32_t listLength, uint32_t* numFound,
                                                               uint32_t sizeofInfo) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (sizeofInfo != kKvxFeatureInfoSize) return KvxErrorStructSize;
            if (numFound == nullptr) return KvxErrorBadParameter;
            // The features are gathered in a local vector first, so when List fails neither the
            // caller's array nor numFound has been touched. A count query with a null list builds
            // the whole vector too.
            std::vector<KvxFeatureInfo> features;
            const KvxError_t status = set.List(&features);
            return status != KvxErrorSuccess ? status : FillList(features, list, listLength, numFound);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureInfoQuery(KvxHandle_t handle, const char* name,
                                                                   KvxFeatureInfo* info, uint32_t sizeofInfo) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (sizeofInfo != kKvxFeatureInfoSize) return KvxErrorStructSize;
            if (name == nullptr || info == nullptr) return KvxErrorBadParameter;
            return set.Info(name, info);
        });
    });
}

// Works like KvxFeaturesList, but for the features that Selected() reports for `name`. The name is
// required, while a null list is allowed and asks for the count.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureListSelected(KvxHandle_t handle, const char* name,
                                                                      KvxFeatureInfo* list, uint32_t listLength,
                                                                      uint32_t* numFound, uint32_t sizeofInfo) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (sizeofInfo != kKvxFeatureInfoSize) return KvxErrorStructSize;
            // `list` is left out of this test on purpose: null is a valid argument that FillList
            // takes as a count query.
            if (name == nullptr || numFound == nullptr) return KvxErrorBadParameter;
            std::vector<KvxFeatureInfo> features;
            const KvxError_t status = set.Selected(name, &features);
            return status != KvxErrorSuccess ? status : FillList(features, list, listLength, numFound);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureAccessQuery(KvxHandle_t handle, const char* name,
                                                                     KvxBool_t* isReadable, KvxBool_t* isWriteable) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || isReadable == nullptr || isWriteable == nullptr) return KvxErrorBadParameter;
            // The feature set works with bool and the contract with KvxBool_t, so the results pass
            // through locals. Both outputs are written together, and only on success, so a caller
            // never sees one fresh flag beside one old flag.
            bool readable = false, writable = false;
            const KvxError_t status = set.Access(name, &readable, &writable);
            if (status == KvxErrorSuccess) {
                *isReadable = static_cast<KvxBool_t>(readable);
                *isWriteable = static_cast<KvxBool_t>(writable);
            }
            return status;
        });
    });
}

// --- Integer ---------------------------------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureIntGet(KvxHandle_t handle, const char* name, int64_t* value) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || value == nullptr) return KvxErrorBadParameter;
            return set.IntGet(name, value);
        });
    });
}

// Setting goes through OnFeaturesChanging, so the registered callbacks have run by the time this
// returns success. The same holds for the other setters and for KvxFeatureCommandRun; the getters
// use OnFeatures and trigger none.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureIntSet(KvxHandle_t handle, const char* name, int64_t value) {
    return Guarded([&]() -> KvxError_t {
        return OnFeaturesChanging(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr) return KvxErrorBadParameter;
            return set.IntSet(name, value);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureIntRangeQuery(KvxHandle_t handle, const char* name,
                                                                       int64_t* min, int64_t* max) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            // Both ends are required; a caller who wants one limit still has to supply a place for
            // the other.
            if (name == nullptr || min == nullptr || max == nullptr) return KvxErrorBadParameter;
            return set.IntRange(name, min, max);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureIntIncrementQuery(KvxHandle_t handle, const char* name,
                                                                           int64_t* increment) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || increment == nullptr) return KvxErrorBadParameter;
            return set.IntIncrement(name, increment);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureIntValidValueSetQuery(KvxHandle_t handle, const char* name,
                                                                               int64_t* values, uint32_t bufferSize,
                                                                               uint32_t* setSize) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || setSize == nullptr) return KvxErrorBadParameter;
            // The type is looked up just to choose the right refusal: an unknown name gives the
            // status from Info, an Int feature KvxErrorNotSupported, and a feature of another type
            // KvxErrorWrongType. No path succeeds, so `values` and `setSize` keep what the caller
            // had in them.
            KvxFeatureInfo info;
            const KvxError_t status = set.Info(name, &info);
            if (status != KvxErrorSuccess) return status;
            // Aravis 0.8 reads no valid value sets from a node map.
            return info.featureDataType == KvxFeatureDataInt ? KvxErrorNotSupported : KvxErrorWrongType;
        });
    });
}

// --- Float -----------------------------------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureFloatGet(KvxHandle_t handle, const char* name, double* value) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || value == nullptr) return KvxErrorBadParameter;
            return set.FloatGet(name, value);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureFloatSet(KvxHandle_t handle, const char* name, double value) {
    return Guarded([&]() -> KvxError_t {
        return OnFeaturesChanging(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr) return KvxErrorBadParameter;
            return set.FloatSet(name, value);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureFloatRangeQuery(KvxHandle_t handle, const char* name,
                                                                         double* min, double* max) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || min == nullptr || max == nullptr) return KvxErrorBadParameter;
            return set.FloatRange(name, min, max);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureFloatIncrementQuery(KvxHandle_t handle, const char* name,
                                                                             KvxBool_t* hasIncrement,
                                                                             double* increment) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || hasIncrement == nullptr || increment == nullptr) return KvxErrorBadParameter;
            // hasIncrement is written here on success only, while `increment` goes straight to the
            // feature set. A caller should look at the status first, then the flag, and then the
            // number.
            bool has = false;
            const KvxError_t status = set.FloatIncrement(name, &has, increment);
            if (status == KvxErrorSuccess) *hasIncrement = static_cast<KvxBool_t>(has);
            return status;
        });
    });
}

// --- Enumeration -----------------------------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumGet(KvxHandle_t handle, const char* name,
                                                                 const char** value) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || value == nullptr) return KvxErrorBadParameter;
            return set.EnumGet(name, value);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumSet(KvxHandle_t handle, const char* name,
                                                                 const char* value) {
    return Guarded([&]() -> KvxError_t {
        return OnFeaturesChanging(handle, [&](FeatureSet& set) -> KvxError_t {
            // A null entry is refused here; whether the text names an entry of this enumeration is
            // for EnumSet to decide.
            if (name == nullptr || value == nullptr) return KvxErrorBadParameter;
            return set.EnumSet(name, value);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumRangeQuery(KvxHandle_t handle, const char* name,
                                                                        const char** names, uint32_t arrayLength,
                                                                        uint32_t* numFilled) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || numFilled == nullptr) return KvxErrorBadParameter;
            std::vector<const char*> entries;
            const KvxError_t status = set.EnumEntries(name, &entries);
            if (status != KvxErrorSuccess) return status;
            // FillList leaves the whole count in numFilled, and the next statement cuts it down
            // when an array was given. With 5 entries and arrayLength 3 it goes from 5 to 3 and
            // the status is KvxErrorMoreData; with arrayLength 8 it stays 5. A caller with a short
            // array must therefore ask again with null names to learn the total.
            const KvxError_t filled = FillList(entries, names, arrayLength, numFilled);
            // Unlike the other listings, this one counts what it filled.
            if (names != nullptr) *numFilled = std::min<uint32_t>(arrayLength, *numFilled);
            return filled;
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumIsAvailable(KvxHandle_t handle, const char* name,
                                                                         const char* value, KvxBool_t* isAvailable) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || value == nullptr || isAvailable == nullptr) return KvxErrorBadParameter;
            // Starts as false and is copied out on success alone, so an error from EnumIsAvailable
            // is told by the status and not by a zero in isAvailable.
            bool available = false;
            const KvxError_t status = set.EnumIsAvailable(name, value, &available);
            if (status == KvxErrorSuccess) *isAvailable = static_cast<KvxBool_t>(available);
            return status;
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumAsInt(KvxHandle_t handle, const char* name,
                                                                   const char* value, int64_t* intValue) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || value == nullptr || intValue == nullptr) return KvxErrorBadParameter;
            return set.EnumAsInt(name, value, intValue);
        });
    });
}

// The reverse of KvxFeatureEnumAsInt. The number is passed on unchecked, since zero and negative
// values can be valid entry values, and the result is again a pointer to text, not a copy.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumAsString(KvxHandle_t handle, const char* name,
                                                                      int64_t intValue, const char** stringValue) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || stringValue == nullptr) return KvxErrorBadParameter;
            return set.EnumAsString(name, intValue, stringValue);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureEnumEntryGet(KvxHandle_t handle, const char* name,
                                                                      const char* entryName, void* entry,
                                                                      uint32_t sizeofEntry) {
    // The contract fixes no layout for an entry record.
    return Guarded([&]() -> KvxError_t {
        // The handle is still resolved before the refusal, so an unknown one gives
        // KvxErrorBadHandle rather than KvxErrorNotImplemented. The name and the entry pointers
        // are not looked at.
        return OnFeatures(handle, [](FeatureSet&) -> KvxError_t { return NotImplementedHere(); });
    });
}

// --- String, Boolean, Command --------------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureStringGet(KvxHandle_t handle, const char* name, char* buffer,
                                                                   uint32_t bufferSize, uint32_t* sizeFilled) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            // One of the two outputs must be present. A buffer alone is fine for a caller who does
            // not need the size, and sizeFilled alone is the size query.
            if (name == nullptr || (buffer == nullptr && sizeFilled == nullptr)) return KvxErrorBadParameter;
            // The whole value is read before the buffer is judged. "Mono8" has 5 characters and
            // needs 6 bytes; an empty string needs 1. A size query and the call that follows it
            // are two separate reads, so if the value grew in between, the second can still answer
            // KvxErrorMoreData and the caller has to ask again.
            std::string value;
            const KvxError_t status = set.StringGet(name, &value);
            if (status != KvxErrorSuccess) return status;
            // The size counts the terminating zero.
            return CopyOut(value.c_str(), static_cast<uint32_t>(value.size() + 1), buffer, bufferSize, sizeFilled);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureStringSet(KvxHandle_t handle, const char* name,
                                                                   const char* value) {
    return Guarded([&]() -> KvxError_t {
        return OnFeaturesChanging(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || value == nullptr) return KvxErrorBadParameter;
            return set.StringSet(name, value);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureStringMaxlengthQuery(KvxHandle_t handle, const char* name,
                                                                              uint32_t* maxLength) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || maxLength == nullptr) return KvxErrorBadParameter;
            return set.StringMaxLength(name, maxLength);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureBoolGet(KvxHandle_t handle, const char* name,
                                                                 KvxBool_t* value) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || value == nullptr) return KvxErrorBadParameter;
            // Read into a bool and converted afterwards, so the caller gets exactly 0 or 1, and
            // its variable is left alone when the read fails.
            bool read = false;
            const KvxError_t status = set.BoolGet(name, &read);
            if (status == KvxErrorSuccess) *value = static_cast<KvxBool_t>(read);
            return status;
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureBoolSet(KvxHandle_t handle, const char* name,
                                                                 KvxBool_t value) {
    return Guarded([&]() -> KvxError_t {
        return OnFeaturesChanging(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr) return KvxErrorBadParameter;
            // Any nonzero value counts as true, so 2 sets the feature just as 1 does.
            return set.BoolSet(name, value != 0);
        });
    });
}

// The callbacks run as soon as CommandRun reports success, without asking whether the command has
// finished. Completion is polled with KvxFeatureCommandIsDone, which goes through OnFeatures and
// so starts no callbacks however often it is called.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureCommandRun(KvxHandle_t handle, const char* name) {
    return Guarded([&]() -> KvxError_t {
        return OnFeaturesChanging(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr) return KvxErrorBadParameter;
            return set.CommandRun(name);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureCommandIsDone(KvxHandle_t handle, const char* name,
                                                                       KvxBool_t* isDone) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || isDone == nullptr) return KvxErrorBadParameter;
            bool done = false;
            const KvxError_t status = set.CommandIsDone(name, &done);
            if (status == KvxErrorSuccess) *isDone = static_cast<KvxBool_t>(done);
            return status;
        });
    });
}

// --- Raw registers and invalidation ----------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureRawGet(KvxHandle_t handle, const char* name, char* buffer,
                                                                uint32_t bufferSize, uint32_t* sizeFilled) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || (buffer == nullptr && sizeFilled == nullptr)) return KvxErrorBadParameter;
            // Works as KvxFeatureStringGet does, but the size is the plain byte count with no
            // terminating zero added: a 4-byte register needs a buffer of 4. The bytes may include
            // zeros, so the caller has to rely on sizeFilled and not on string functions.
            std::vector<char> bytes;
            const KvxError_t status = set.RawGet(name, &bytes);
            if (status != KvxErrorSuccess) return status;
            return CopyOut(bytes.data(), static_cast<uint32_t>(bytes.size()), buffer, bufferSize, sizeFilled);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureRawSet(KvxHandle_t handle, const char* name,
                                                                const char* buffer, uint32_t bufferSize) {
    return Guarded([&]() -> KvxError_t {
        return OnFeaturesChanging(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || buffer == nullptr) return KvxErrorBadParameter;
            // bufferSize goes on as given, and a length that does not suit the register is for
            // RawSet to judge. KvxFeatureRawLengthQuery gives the length to use.
            return set.RawSet(name, buffer, bufferSize);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureRawLengthQuery(KvxHandle_t handle, const char* name,
                                                                        uint32_t* length) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || length == nullptr) return KvxErrorBadParameter;
            return set.RawLength(name, length);
        });
    });
}

// The callback runs inside later successful writes and commands, on the thread that makes them.
// userContext may be null: it is not inspected, just handed back on each call, so what it points
// to must live as long as the registration.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureInvalidationRegister(KvxHandle_t handle, const char* name,
                                                                              KvxInvalidationCallback callback,
                                                                              void* userContext) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || callback == nullptr) return KvxErrorBadParameter;
            return set.Register(name, callback, userContext);
        });
    });
}

// A registration is named by feature and callback only. The context is not a parameter, so two
// registrations that differ in nothing but their context cannot be told apart here.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFeatureInvalidationUnregister(KvxHandle_t handle, const char* name,
                                                                                KvxInvalidationCallback callback) {
    return Guarded([&]() -> KvxError_t {
        return OnFeatures(handle, [&](FeatureSet& set) -> KvxError_t {
            if (name == nullptr || callback == nullptr) return KvxErrorBadParameter;
            return set.Unregister(name, callback);
        });
    });
}

// --- Frames ----------------------------------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxPayloadSizeGet(KvxHandle_t camera, uint32_t* payloadSize) {
    return Guarded([&]() -> KvxError_t {
        return OnOpenCamera(camera, [&](Camera& found) -> KvxError_t {
            if (payloadSize == nullptr) return KvxErrorBadParameter;
            return found.PayloadSize(payloadSize);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFrameAnnounce(KvxHandle_t camera, const KvxFrame_t* frame,
                                                                uint32_t sizeofFrame) {
    return Guarded([&]() -> KvxError_t {
        return OnOpenCamera(camera, [&](Camera& found) -> KvxError_t {
            // Checked before Announce sees the record, so a caller built with another frame layout
            // is turned away before its fields are read.
            if (sizeofFrame != kKvxFrameSize) return KvxErrorStructSize;
            return found.Frames().Announce(frame);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFrameRevoke(KvxHandle_t camera, const KvxFrame_t* frame) {
    return Guarded([&]() -> KvxError_t {
        return OnOpenCamera(camera, [&](Camera& found) -> KvxError_t { return found.Frames().Revoke(frame); });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxFrameRevokeAll(KvxHandle_t camera) {
    return Guarded([&]() -> KvxError_t {
        return OnOpenCamera(camera, [](Camera& found) -> KvxError_t { return found.Frames().RevokeAll(); });
    });
}

// Starting and ending capture are calls on the camera itself, whereas announcing, queueing,
// waiting and flushing go to its Frames().
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCaptureStart(KvxHandle_t camera) {
    return Guarded([&]() -> KvxError_t {
        return OnOpenCamera(camera, [](Camera& found) -> KvxError_t { return found.CaptureStart(); });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCaptureEnd(KvxHandle_t camera) {
    return Guarded([&]() -> KvxError_t {
        return OnOpenCamera(camera, [](Camera& found) -> KvxError_t { return found.CaptureEnd(); });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCaptureFrameQueue(KvxHandle_t camera, const KvxFrame_t* frame,
                                                                    KvxFrameCallback callback) {
    return Guarded([&]() -> KvxError_t {
        return OnOpenCamera(camera, [&](Camera& found) -> KvxError_t {
            if (frame == nullptr) return KvxErrorBadParameter;
            // `callback` is passed on as it came, null included; only the frame is required at
            // this level.
            return found.Frames().Queue(frame, callback);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCaptureFrameWait(KvxHandle_t camera, const KvxFrame_t* frame,
                                                                   uint32_t timeoutMs) {
    return Guarded([&]() -> KvxError_t {
        return OnOpenCamera(camera, [&](Camera& found) -> KvxError_t {
            if (frame == nullptr) return KvxErrorBadParameter;
            // timeoutMs is handed on unchanged, so zero and the largest value get no special
            // treatment here.
            return found.Frames().Wait(frame, timeoutMs);
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxCaptureQueueFlush(KvxHandle_t camera) {
    return Guarded([&]() -> KvxError_t {
        return OnOpenCamera(camera, [](Camera& found) -> KvxError_t { return found.Frames().Flush(); });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxChunkDataAccess(const KvxFrame_t* frame,
                                                                  KvxChunkAccessCallback callback, void* userContext) {
    return Guarded([&]() -> KvxError_t {
        if (frame == nullptr || callback == nullptr) return KvxErrorBadParameter;
        // This call has no handle, so the camera is found from the frame pointer. A frame that no
        // camera owns is therefore a KvxErrorBadParameter and not a KvxErrorBadHandle.
        Camera* owner = Sdk::Get().FrameOwner(frame);
        if (owner == nullptr) return KvxErrorBadParameter;
        return owner->ChunkAccess(frame, callback, userContext);
    });
}

// --- System, memory, settings ----------------------------------------------------------------------------

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxTransportLayersList(void* list, uint32_t listLength,
                                                                      uint32_t* numFound, uint32_t sizeofInfo) {
    // The contract fixes no layout for these records.
    return Guarded(NotImplementedHere);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxInterfacesList(void* list, uint32_t listLength, uint32_t* numFound,
                                                                 uint32_t sizeofInfo) {
    // numFound and the list are not touched, so a caller must read the status before it uses the
    // count.
    return Guarded(NotImplementedHere);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxMemoryRead(KvxHandle_t handle, uint64_t address, uint32_t bufferSize,
                                                             char* data, uint32_t* sizeComplete) {
    return Guarded([&]() -> KvxError_t {
        HandleTarget target;
        // The handle is resolved here and again in OnOpenCamera, because that helper answers
        // KvxErrorBadHandle for each of its refusals. This first look separates a valid handle of
        // another kind, which gets KvxErrorNotSupported, from an unknown one. A camera that is not
        // open passes both tests here and is then refused by OnOpenCamera with KvxErrorBadHandle.
        if (!Sdk::Get().Resolve(handle, &target)) return KvxErrorBadHandle;
        if (target.kind != HandleKind::Camera) return KvxErrorNotSupported;  // only the device has memory
        return OnOpenCamera(handle, [&](Camera& found) -> KvxError_t {
            if (data == nullptr) return KvxErrorBadParameter;
            const KvxError_t status = found.MemoryRead(address, bufferSize, data);
            // All or nothing: a read of 64 bytes reports 64 on success and 0 on failure, never a
            // part. When `data` is null the function has already returned, and sizeComplete keeps
            // its old value.
            if (sizeComplete != nullptr) *sizeComplete = status == KvxErrorSuccess ? bufferSize : 0;
            return status;
        });
    });
}

// Mirrors KvxMemoryRead, including the two-step handle check. It does not go through
// OnFeaturesChanging, so no invalidation callback runs, even when the address belongs to a
// register behind a feature.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxMemoryWrite(KvxHandle_t handle, uint64_t address, uint32_t bufferSize,
                                                              const char* data, uint32_t* sizeComplete) {
    return Guarded([&]() -> KvxError_t {
        HandleTarget target;
        if (!Sdk::Get().Resolve(handle, &target)) return KvxErrorBadHandle;
        if (target.kind != HandleKind::Camera) return KvxErrorNotSupported;
        return OnOpenCamera(handle, [&](Camera& found) -> KvxError_t {
            if (data == nullptr) return KvxErrorBadParameter;
            const KvxError_t status = found.MemoryWrite(address, bufferSize, data);
            // As for reading, the count is either the full bufferSize or 0, so after a failure it
            // does not say how much of the device's memory was changed.
            if (sizeComplete != nullptr) *sizeComplete = status == KvxErrorSuccess ? bufferSize : 0;
            return status;
        });
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSettingsSave(KvxHandle_t handle, const char* filePath,
                                                               const void* settings, uint32_t sizeofSettings) {
    // Aravis keeps no camera settings files, and the contract fixes no layout for the record.
    return Guarded(NotImplementedHere);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSettingsLoad(KvxHandle_t handle, const char* filePath,
                                                               const void* settings, uint32_t sizeofSettings) {
    // Neither the handle nor the path is looked at, so once the SDK is started even an unknown
    // handle gets KvxErrorNotImplemented, unlike in KvxFeatureEnumEntryGet.
    return Guarded(NotImplementedHere);
}
