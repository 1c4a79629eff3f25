// sim_camera.h - the state of the simulated cameras: one feature table per object, like a
// register map, so that a value written through any entry point is what every later read sees.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/kvx_api.h"
#include "sim/frame/sim_config.h"
#include "sim/model/sim_volatile_texts.h"

namespace kvxsim {

struct Feature {
    FeatureDef def;
    bool running = false;  // a command that was run and has not completed
    std::chrono::steady_clock::time_point runAt;
    // A selected feature: its selector's position in the set and what every selector entry
    // holds. `def` holds the current entry's value; its slot here is refreshed when the
    // selector moves on.
    static constexpr size_t kNotSelected = static_cast<size_t>(-1);
    size_t selector = kNotSelected;
    std::vector<FeatureValue> selected;
    bool payload = false;  // locked for writing while the camera streams
};

// The features of one object (camera, stream, transport layer, interface). Built once; the
// vector is never resized afterwards, so the texts handed out stay where they are.
class FeatureSet {
public:
    void Build(std::vector<FeatureDef> defs);
    // Completes the delayed commands whose time has come.
    void Settle();

    KvxError_t List(KvxFeatureInfo* list, uint32_t listLength, uint32_t* numFound, uint32_t sizeofInfo) const;
    KvxError_t InfoQuery(const char* name, KvxFeatureInfo* info, uint32_t sizeofInfo) const;
    KvxError_t AccessQuery(const char* name, KvxBool_t* isReadable, KvxBool_t* isWriteable) const;

    KvxError_t IntGet(const char* name, int64_t* value) const;
    KvxError_t IntSet(const char* name, int64_t value);
    KvxError_t IntRange(const char* name, int64_t* min, int64_t* max) const;
    KvxError_t IntIncrement(const char* name, int64_t* increment) const;

    KvxError_t FloatGet(const char* name, double* value) const;
    KvxError_t FloatSet(const char* name, double value);
    KvxError_t FloatRange(const char* name, double* min, double* max) const;
    KvxError_t FloatIncrement(const char* name, KvxBool_t* hasIncrement, double* increment) const;

    KvxError_t EnumGet(const char* name, const char** value) const;
    KvxError_t EnumSet(const char* name, const char* value);
    KvxError_t EnumRange(const char* name, const char** names, uint32_t arrayLength, uint32_t* numFilled) const;
    KvxError_t EnumIsAvailable(const char* name, const char* value, KvxBool_t* isAvailable) const;
    KvxError_t EnumAsInt(const char* name, const char* value, int64_t* intValue) const;
    KvxError_t EnumAsString(const char* name, int64_t intValue, const char** stringValue) const;

    KvxError_t StringGet(const char* name, char* buffer, uint32_t bufferSize, uint32_t* sizeFilled) const;
    KvxError_t StringSet(const char* name, const char* value);
    KvxError_t StringMaxLength(const char* name, uint32_t* maxLength) const;

    KvxError_t BoolGet(const char* name, KvxBool_t* value) const;
    KvxError_t BoolSet(const char* name, KvxBool_t value);

    KvxError_t CommandRun(const char* name);
    KvxError_t CommandIsDone(const char* name, KvxBool_t* isDone) const;

    const Feature* Find(const char* name) const;
    // What the camera measures itself into a Float feature, whatever its access says.
    void SetMeasured(const char* name, double value);
    // The access the feature reports and enforces from now on; false when there is no such feature.
    bool SetAccess(const char* name, Access access);
    // Marks the features that define the payload; those not in the set are passed over.
    void MarkPayload(const std::vector<std::string>& names);
    // While locked, the payload features are not writable (an access error, and AccessQuery says
    // so), and "TLParamsLocked", where the set has it, reads 1.
    void LockPayload(bool locked);
    bool PayloadLocked() const { return payloadLocked_; }
    // From now on List hands out texts that live until `texts` is invalidated.
    void ListTextsThrough(VolatileTexts* texts) { volatileTexts_ = texts; }
    // The value as text; with `selectorEntry`, the value that entry of its selector holds.
    KvxError_t ValueText(const char* name, const char* selectorEntry, std::string* text) const;
    // Writes a value given as ValueText writes it, through the feature's own checks.
    KvxError_t SetText(const char* name, const std::string& text);
    // Every value back to what `configured` (the definitions the set was built from) holds.
    void ResetValues(const std::vector<FeatureDef>& configured);

private:
    enum class Use { Read, Write, Query };
    // Looks a feature up and checks its type and access; null with *status set when refused.
    const Feature* Check(const char* name, FeatureKind kind, Use use, KvxError_t* status) const;
    Feature* CheckMutable(const char* name, FeatureKind kind, Use use, KvxError_t* status);
    void Complete(Feature& command);
    // Selectors and the sensor's bounds (sim_feature_rules.cpp).
    void BindSelections();
    void Reselect(const Feature& selector, size_t previousEntry);
    bool StaysOnSensor(const char* name, int64_t value) const;

    std::vector<Feature> features_;
    std::unordered_map<std::string, size_t> index_;
    VolatileTexts* volatileTexts_ = nullptr;  // null: the texts stay valid for good
    bool payloadLocked_ = false;
};

enum class HandleKind { Camera, Stream, TransportLayer, Interface };

class Camera;
class Capture;
struct HandleTag {
    HandleKind kind;
    Camera* camera;
};

// One camera with its stream, transport layer and interface. Never moved: its handles are the
// addresses of its tags.
class Camera {
public:
    explicit Camera(const CameraDef& def);
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    const CameraDef& Definition() const { return def_; }
    void FillInfo(KvxCameraInfo* info) const;
    // KvxCameraInfoQueryByHandle: FillInfo once the record's size and pointer are right.
    KvxError_t InfoQuery(KvxCameraInfo* info, uint32_t sizeofInfo) const;
    KvxHandle_t Handle(HandleKind kind);
    FeatureSet& Features(HandleKind kind);
    bool HasStream() const { return def_.streams != StreamKind::None; }
    // Closed by KvxCameraClose or the last shutdown; texts that lived only while open die.
    void Close();
    // KvxCameraClose: closes the camera, unless it is configured to refuse (its close status, as
    // many times as configured).
    KvxError_t CloseAsked();
    // "DeviceReset": the camera's own features back to their configured values.
    void Reset();

    bool open = false;
    int32_t closeFailuresLeft;
    // The camera's frames, acquisition and delivery thread (sim/capture/), made by the first
    // capture call under the session lock; the model itself never reaches into it.
    Capture* capture = nullptr;

private:
    CameraDef def_;
    std::vector<FeatureDef> configured_;  // the camera's own features as configured, for Reset
    HandleTag cameraTag_, streamTag_, tlTag_, interfaceTag_;
    KvxHandle_t streams_[1];
    FeatureSet camera_, stream_, tl_, interface_;
    VolatileTexts volatileTexts_;
};

// The cameras of one configuration and the handles that name them.
class Registry {
public:
    explicit Registry(const Configuration& configuration);
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    Camera* Find(const char* id) const;
    Camera* Add(const CameraDef& def);
    const std::vector<Camera*>& Cameras() const { return cameras_; }
    // Null when the pointer is not one of this registry's handles.
    const HandleTag* Resolve(const void* handle) const;
    // Journal name of a handle: camera:<id>, stream:<id>, tl:<id>, if:<id>, null or ptr.
    std::string Describe(const void* handle) const;

private:
    std::vector<Camera*> cameras_;
    std::unordered_map<const void*, const HandleTag*> handles_;
};

}  // namespace kvxsim
