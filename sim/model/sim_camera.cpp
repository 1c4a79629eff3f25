// sim_camera.cpp - typed feature access and the camera objects.
#include "sim/model/sim_camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvxsim {

namespace {

bool Readable(Access access) { return access == Access::ReadWrite || access == Access::ReadOnly; }
bool Writable(Access access) { return access == Access::ReadWrite || access == Access::WriteOnly; }

void FillFeatureInfo(const FeatureDef& def, KvxFeatureInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->name = def.name.c_str();
    info->category = def.category.c_str();
    info->displayName = def.displayName.c_str();
    info->tooltip = def.tooltip.c_str();
    info->description = def.description.c_str();
    info->sfncNamespace = def.sfncNamespace.c_str();
    info->unit = def.unit.c_str();
    info->representation = def.representation.c_str();
    info->featureDataType = def.typeCode;
    info->featureFlags = def.flags;
    info->pollingTime = def.pollingTime;
    info->visibility = def.visibility;
    info->isStreamable = def.streamable ? 1 : 0;
    info->hasSelectedFeatures = 0;
}

FeatureDef StringFeature(const char* name, const std::string& value, const char* category) {
    FeatureDef def;
    def.name = name;
    def.displayName = name;
    def.kind = FeatureKind::String;
    def.typeCode = KvxFeatureDataString;
    def.access = Access::ReadOnly;
    def.category = category;
    def.stringValue = value;
    def.maxLength = std::max<uint32_t>(64, static_cast<uint32_t>(value.size()));
    return def;
}

}  // namespace

// --- FeatureSet ------------------------------------------------------------------------------------

void FeatureSet::Build(std::vector<FeatureDef> defs) {
    features_.clear();
    index_.clear();
    features_.reserve(defs.size());
    for (FeatureDef& def : defs) {
        index_.emplace(def.name, features_.size());
        Feature feature;
        feature.def = std::move(def);
        features_.push_back(std::move(feature));
    }
    BindSelections();
}

const Feature* FeatureSet::Find(const char* name) const {
    if (name == nullptr) return nullptr;
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &features_[it->second];
}

const Feature* FeatureSet::Check(const char* name, FeatureKind kind, Use use, KvxError_t* status) const {
    if (name == nullptr) {
        *status = KvxErrorBadParameter;
        return nullptr;
    }
    const Feature* feature = Find(name);
    if (feature == nullptr) {
        *status = KvxErrorNotFound;
        return nullptr;
    }
    if (feature->def.kind != kind) {
        *status = KvxErrorWrongType;
        return nullptr;
    }
    const Access access = feature->def.access;
    const bool allowed = use == Use::Read    ? Readable(access)
                         : use == Use::Write ? Writable(access)
                                             : access != Access::None;
    if (!allowed || (use == Use::Write && payloadLocked_ && feature->payload)) {
        *status = KvxErrorInvalidAccess;
        return nullptr;
    }
    *status = KvxErrorSuccess;
    return feature;
}

void FeatureSet::MarkPayload(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        auto it = index_.find(name);
        if (it != index_.end()) features_[it->second].payload = true;
    }
}

void FeatureSet::LockPayload(bool locked) {
    payloadLocked_ = locked;
    auto it = index_.find("TLParamsLocked");
    if (it != index_.end() && features_[it->second].def.kind == FeatureKind::Int)
        features_[it->second].def.intValue = locked ? 1 : 0;
}

bool FeatureSet::SetAccess(const char* name, Access access) {
    Feature* feature = const_cast<Feature*>(Find(name));
    if (feature == nullptr) return false;
    feature->def.access = access;
    return true;
}

Feature* FeatureSet::CheckMutable(const char* name, FeatureKind kind, Use use, KvxError_t* status) {
    return const_cast<Feature*>(Check(name, kind, use, status));
}

void FeatureSet::Complete(Feature& command) {
    command.running = false;
    if (command.def.completionTarget.empty()) return;
    auto it = index_.find(command.def.completionTarget);
    if (it != index_.end()) features_[it->second].def.intValue = command.def.completionValue;
}

void FeatureSet::Settle() {
    const auto now = std::chrono::steady_clock::now();
    for (Feature& feature : features_) {
        if (!feature.running || feature.def.completion.mode != Completion::AfterDelay) continue;
        if (now - feature.runAt >= std::chrono::milliseconds(feature.def.completion.delayMs)) Complete(feature);
    }
}

KvxError_t FeatureSet::List(KvxFeatureInfo* list, uint32_t listLength, uint32_t* numFound, uint32_t sizeofInfo) const {
    if (sizeofInfo != kKvxFeatureInfoSize) return KvxErrorStructSize;
    if (numFound == nullptr) return KvxErrorBadParameter;
    const size_t count = features_.size();
    if (list == nullptr) {
        *numFound = static_cast<uint32_t>(count);
        return KvxErrorSuccess;
    }
    const size_t filled = std::min<size_t>(listLength, count);
    for (size_t i = 0; i < filled; ++i) {
        FillFeatureInfo(features_[i].def, &list[i]);
        if (volatileTexts_ != nullptr) volatileTexts_->HandOut(list[i]);
    }
    *numFound = static_cast<uint32_t>(count);  // the whole count, as for the camera listing
    return filled < count ? KvxErrorMoreData : KvxErrorSuccess;
}

KvxError_t FeatureSet::InfoQuery(const char* name, KvxFeatureInfo* info, uint32_t sizeofInfo) const {
    if (sizeofInfo != kKvxFeatureInfoSize) return KvxErrorStructSize;
    if (name == nullptr || info == nullptr) return KvxErrorBadParameter;
    const Feature* feature = Find(name);
    if (feature == nullptr) return KvxErrorNotFound;
    FillFeatureInfo(feature->def, info);
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::AccessQuery(const char* name, KvxBool_t* isReadable, KvxBool_t* isWriteable) const {
    if (name == nullptr || isReadable == nullptr || isWriteable == nullptr) return KvxErrorBadParameter;
    const Feature* feature = Find(name);
    if (feature == nullptr) return KvxErrorNotFound;
    *isReadable = static_cast<KvxBool_t>(Readable(feature->def.access) ? feature->def.trueByte : 0);
    const bool writable = Writable(feature->def.access) && !(payloadLocked_ && feature->payload);
    *isWriteable = static_cast<KvxBool_t>(writable ? feature->def.trueByte : 0);
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::IntGet(const char* name, int64_t* value) const {
    if (value == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Int, Use::Read, &status);
    if (feature != nullptr) *value = feature->def.intValue;
    return status;
}

KvxError_t FeatureSet::IntSet(const char* name, int64_t value) {
    KvxError_t status;
    Feature* feature = CheckMutable(name, FeatureKind::Int, Use::Write, &status);
    if (feature == nullptr) return status;
    const FeatureDef& def = feature->def;
    if (value < def.intMin || value > def.intMax) return KvxErrorInvalidValue;
    // Computed in unsigned arithmetic: value - min can exceed the signed range.
    const uint64_t offset = static_cast<uint64_t>(value) - static_cast<uint64_t>(def.intMin);
    if (offset % static_cast<uint64_t>(def.intIncrement) != 0) return KvxErrorInvalidValue;
    if (!StaysOnSensor(name, value)) return KvxErrorInvalidValue;
    feature->def.intValue = value;
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::IntRange(const char* name, int64_t* min, int64_t* max) const {
    if (min == nullptr || max == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Int, Use::Query, &status);
    if (feature == nullptr) return status;
    *min = feature->def.intMin;
    *max = feature->def.intMax;
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::IntIncrement(const char* name, int64_t* increment) const {
    if (increment == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Int, Use::Query, &status);
    if (feature != nullptr) *increment = feature->def.intIncrement;
    return status;
}

KvxError_t FeatureSet::FloatGet(const char* name, double* value) const {
    if (value == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Float, Use::Read, &status);
    if (feature != nullptr) *value = feature->def.floatValue;
    return status;
}

void FeatureSet::SetMeasured(const char* name, double value) {
    const auto it = index_.find(name);
    if (it != index_.end() && features_[it->second].def.kind == FeatureKind::Float)
        features_[it->second].def.floatValue = value;
}

KvxError_t FeatureSet::FloatSet(const char* name, double value) {
    KvxError_t status;
    Feature* feature = CheckMutable(name, FeatureKind::Float, Use::Write, &status);
    if (feature == nullptr) return status;
    if (std::isnan(value) || value < feature->def.floatMin || value > feature->def.floatMax)
        return KvxErrorInvalidValue;
    feature->def.floatValue = value;
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::FloatRange(const char* name, double* min, double* max) const {
    if (min == nullptr || max == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Float, Use::Query, &status);
    if (feature == nullptr) return status;
    *min = feature->def.floatMin;
    *max = feature->def.floatMax;
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::FloatIncrement(const char* name, KvxBool_t* hasIncrement, double* increment) const {
    if (hasIncrement == nullptr || increment == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Float, Use::Query, &status);
    if (feature == nullptr) return status;
    *hasIncrement = feature->def.hasFloatIncrement ? 1 : 0;
    *increment = feature->def.hasFloatIncrement ? feature->def.floatIncrement : 0.0;
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::EnumGet(const char* name, const char** value) const {
    if (value == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Enum, Use::Read, &status);
    if (feature == nullptr) return status;
    if (feature->def.entries.empty()) return KvxErrorNotAvailable;
    *value = feature->def.entries[feature->def.enumCurrent].name.c_str();
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::EnumSet(const char* name, const char* value) {
    if (value == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    Feature* feature = CheckMutable(name, FeatureKind::Enum, Use::Write, &status);
    if (feature == nullptr) return status;
    const auto& entries = feature->def.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name != value) continue;
        if (!entries[i].available) return KvxErrorInvalidValue;
        const size_t previous = feature->def.enumCurrent;
        feature->def.enumCurrent = i;
        Reselect(*feature, previous);
        return KvxErrorSuccess;
    }
    return KvxErrorInvalidValue;
}

KvxError_t FeatureSet::EnumRange(const char* name, const char** names, uint32_t arrayLength,
                                 uint32_t* numFilled) const {
    if (numFilled == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Enum, Use::Query, &status);
    if (feature == nullptr) return status;
    // Every entry, available or not: availability is asked entry by entry.
    const auto& entries = feature->def.entries;
    if (names == nullptr) {
        *numFilled = static_cast<uint32_t>(entries.size());
        return KvxErrorSuccess;
    }
    const size_t filled = std::min<size_t>(arrayLength, entries.size());
    for (size_t i = 0; i < filled; ++i) names[i] = entries[i].name.c_str();
    *numFilled = static_cast<uint32_t>(filled);
    return filled < entries.size() ? KvxErrorMoreData : KvxErrorSuccess;
}

KvxError_t FeatureSet::EnumIsAvailable(const char* name, const char* value, KvxBool_t* isAvailable) const {
    if (value == nullptr || isAvailable == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Enum, Use::Query, &status);
    if (feature == nullptr) return status;
    for (const EnumEntry& entry : feature->def.entries) {
        if (entry.name == value) {
            *isAvailable = static_cast<KvxBool_t>(entry.available ? feature->def.trueByte : 0);
            return KvxErrorSuccess;
        }
    }
    return KvxErrorInvalidValue;
}

KvxError_t FeatureSet::EnumAsInt(const char* name, const char* value, int64_t* intValue) const {
    if (value == nullptr || intValue == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Enum, Use::Query, &status);
    if (feature == nullptr) return status;
    for (const EnumEntry& entry : feature->def.entries) {
        if (entry.name == value) {
            *intValue = entry.value;
            return KvxErrorSuccess;
        }
    }
    return KvxErrorInvalidValue;
}

KvxError_t FeatureSet::EnumAsString(const char* name, int64_t intValue, const char** stringValue) const {
    if (stringValue == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Enum, Use::Query, &status);
    if (feature == nullptr) return status;
    for (const EnumEntry& entry : feature->def.entries) {
        if (entry.value == intValue) {
            *stringValue = entry.name.c_str();
            return KvxErrorSuccess;
        }
    }
    return KvxErrorInvalidValue;
}

KvxError_t FeatureSet::StringGet(const char* name, char* buffer, uint32_t bufferSize, uint32_t* sizeFilled) const {
    if (buffer == nullptr && sizeFilled == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::String, Use::Read, &status);
    if (feature == nullptr) return status;
    const std::string& value = feature->def.stringValue;
    const uint32_t needed = static_cast<uint32_t>(value.size() + 1);
    if (buffer == nullptr) {
        *sizeFilled = needed;
        return KvxErrorSuccess;
    }
    if (feature->def.unterminated) {
        // A careless SDK: as many bytes as fit, no terminator, and success.
        const uint32_t written = std::min<uint32_t>(bufferSize, needed - 1);
        std::memcpy(buffer, value.data(), written);
        if (sizeFilled != nullptr) *sizeFilled = written;
        return KvxErrorSuccess;
    }
    if (bufferSize < needed) {
        if (sizeFilled != nullptr) *sizeFilled = needed;
        return KvxErrorMoreData;
    }
    std::memcpy(buffer, value.c_str(), needed);
    if (sizeFilled != nullptr) *sizeFilled = needed;
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::StringSet(const char* name, const char* value) {
    if (value == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    Feature* feature = CheckMutable(name, FeatureKind::String, Use::Write, &status);
    if (feature == nullptr) return status;
    if (std::strlen(value) > feature->def.maxLength) return KvxErrorInvalidValue;
    feature->def.stringValue = value;
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::StringMaxLength(const char* name, uint32_t* maxLength) const {
    if (maxLength == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::String, Use::Query, &status);
    if (feature != nullptr) *maxLength = feature->def.maxLength;
    return status;
}

KvxError_t FeatureSet::BoolGet(const char* name, KvxBool_t* value) const {
    if (value == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Bool, Use::Read, &status);
    if (feature != nullptr) *value = static_cast<KvxBool_t>(feature->def.boolValue ? feature->def.trueByte : 0);
    return status;
}

KvxError_t FeatureSet::BoolSet(const char* name, KvxBool_t value) {
    KvxError_t status;
    Feature* feature = CheckMutable(name, FeatureKind::Bool, Use::Write, &status);
    if (feature != nullptr) feature->def.boolValue = value != 0;
    return status;
}

KvxError_t FeatureSet::CommandRun(const char* name) {
    KvxError_t status;
    Feature* feature = CheckMutable(name, FeatureKind::Command, Use::Write, &status);
    if (feature == nullptr) return status;
    feature->running = true;
    feature->runAt = std::chrono::steady_clock::now();
    if (feature->def.completion.mode == Completion::Immediate) Complete(*feature);
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::CommandIsDone(const char* name, KvxBool_t* isDone) const {
    if (isDone == nullptr) return KvxErrorBadParameter;
    KvxError_t status;
    const Feature* feature = Check(name, FeatureKind::Command, Use::Query, &status);
    if (feature != nullptr) *isDone = feature->running ? 0 : 1;
    return status;
}

// --- Camera --------------------------------------------------------------------------------------

Camera::Camera(const CameraDef& def)
    : closeFailuresLeft(def.closeFailures),
      def_(def),
      cameraTag_{HandleKind::Camera, this},
      streamTag_{HandleKind::Stream, this},
      tlTag_{HandleKind::TransportLayer, this},
      interfaceTag_{HandleKind::Interface, this},
      streams_{&streamTag_} {
    configured_ = def_.features;
    camera_.Build(def_.features);
    def_.features.clear();  // the feature set owns them from now on
    camera_.MarkPayload(def_.payloadFeatures);
    if (def_.volatileFeatureTexts) camera_.ListTextsThrough(&volatileTexts_);

    if (def_.streams != StreamKind::None) {
        std::vector<FeatureDef> stream;
        stream.push_back(StringFeature("StreamID", "Stream0", "/Stream"));
        if (def_.streams == StreamKind::Gige) {
            FeatureDef adjust;
            adjust.name = adjust.displayName = "GVSPAdjustPacketSize";
            adjust.kind = FeatureKind::Command;
            adjust.typeCode = KvxFeatureDataCommand;
            adjust.category = "/Stream/GVSP";
            adjust.description = "Finds the largest packet size the network path carries";
            adjust.completion = def_.packetSizeCompletion;
            adjust.completionTarget = "GVSPPacketSize";
            adjust.completionValue = def_.packetSize;
            stream.push_back(adjust);

            FeatureDef packetSize;
            packetSize.name = packetSize.displayName = "GVSPPacketSize";
            packetSize.kind = FeatureKind::Int;
            packetSize.typeCode = KvxFeatureDataInt;
            packetSize.category = "/Stream/GVSP";
            packetSize.intValue = 1500;
            packetSize.intMin = std::min<int64_t>(576, def_.packetSize);
            packetSize.intMax = std::max<int64_t>(9216, def_.packetSize);
            stream.push_back(packetSize);
        }
        stream_.Build(std::move(stream));
    }

    std::vector<FeatureDef> tl;
    if (def_.hasTlVendor) tl.push_back(StringFeature("TLVendorName", def_.tlVendor, "/System"));
    tl.push_back(StringFeature("TLID", "KvxSim-" + def_.interfaceType, "/System"));
    tl_.Build(std::move(tl));

    std::vector<FeatureDef> iface;
    iface.push_back(StringFeature("InterfaceID", def_.interfaceId, "/Interface"));
    interface_.Build(std::move(iface));
}

void Camera::FillInfo(KvxCameraInfo* info) const {
    std::memset(info, 0, sizeof *info);
    info->cameraId = def_.id.c_str();
    info->cameraName = def_.name.c_str();
    info->interfaceId = def_.interfaceId.c_str();
    info->model = def_.model.c_str();
    info->serial = def_.serial.c_str();
    info->transportLayer = const_cast<HandleTag*>(&tlTag_);
    info->interfaceHandle = const_cast<HandleTag*>(&interfaceTag_);
    info->deviceHandle = nullptr;
    info->streams = HasStream() ? streams_ : nullptr;
    info->streamCount = HasStream() ? 1 : 0;
    info->accessModes = def_.accessModes;
}

KvxError_t Camera::InfoQuery(KvxCameraInfo* info, uint32_t sizeofInfo) const {
    if (sizeofInfo != kKvxCameraInfoSize) return KvxErrorStructSize;
    if (info == nullptr) return KvxErrorBadParameter;
    FillInfo(info);
    return KvxErrorSuccess;
}

void Camera::Reset() {
    camera_.ResetValues(configured_);
    camera_.LockPayload(camera_.PayloadLocked());
}

void Camera::Close() {
    open = false;
    volatileTexts_.Invalidate();
}

KvxError_t Camera::CloseAsked() {
    const int32_t refusal = def_.closeStatus;
    if (refusal != KvxErrorSuccess && closeFailuresLeft != 0) {
        if (closeFailuresLeft > 0) --closeFailuresLeft;
        return refusal;
    }
    Close();
    return KvxErrorSuccess;
}

KvxHandle_t Camera::Handle(HandleKind kind) {
    switch (kind) {
        case HandleKind::Camera: return &cameraTag_;
        case HandleKind::Stream: return HasStream() ? &streamTag_ : nullptr;
        case HandleKind::TransportLayer: return &tlTag_;
        case HandleKind::Interface: return &interfaceTag_;
    }
    return nullptr;
}

FeatureSet& Camera::Features(HandleKind kind) {
    switch (kind) {
        case HandleKind::Camera: return camera_;
        case HandleKind::Stream: return stream_;
        case HandleKind::TransportLayer: return tl_;
        case HandleKind::Interface: return interface_;
    }
    return camera_;
}

// --- Registry ------------------------------------------------------------------------------------

Registry::Registry(const Configuration& configuration) {
    for (const CameraDef& def : configuration.cameras) Add(def);
}

Camera* Registry::Find(const char* id) const {
    if (id == nullptr) return nullptr;
    for (Camera* camera : cameras_) {
        if (camera->Definition().id == id) return camera;
    }
    return nullptr;
}

Camera* Registry::Add(const CameraDef& def) {
    auto* camera = new Camera(def);
    cameras_.push_back(camera);
    for (HandleKind kind :
         {HandleKind::Camera, HandleKind::Stream, HandleKind::TransportLayer, HandleKind::Interface}) {
        if (KvxHandle_t handle = camera->Handle(kind)) handles_[handle] = static_cast<const HandleTag*>(handle);
    }
    return camera;
}

const HandleTag* Registry::Resolve(const void* handle) const {
    auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : it->second;
}

std::string Registry::Describe(const void* handle) const {
    if (handle == nullptr) return "null";
    const HandleTag* tag = Resolve(handle);
    if (tag == nullptr) return "ptr";
    static const char* const kPrefixes[] = {"camera:", "stream:", "tl:", "if:"};
    return kPrefixes[static_cast<int>(tag->kind)] + tag->camera->Definition().id;
}

}  // namespace kvxsim
