// fixed_features.cpp - the fixed feature tables.
#include "aravis/fixed_features.h"

namespace kvxarv {

namespace {
// Describe sets these two bits in featureFlags and Access masks them out again, so both must use
// the same values. A command comes out as 0x2 alone, an integer with a writeInt function as 0x3.
constexpr uint32_t kFlagReadable = 0x1;
constexpr uint32_t kFlagWritable = 0x2;
}  // namespace

// Linear search in the order of Add: of two features with the same name, the first answers. The
// pointer leads into features_, so a later Add may leave it dangling.
const FixedFeature* FixedFeatures::Find(const char* name) const {
    for (const FixedFeature& feature : features_)
        if (feature.name == name) return &feature;
    return nullptr;
}

// The gate in front of the typed calls. Absence is reported before a wrong type, and the result is
// null exactly when *status is not success, so a caller may test either one.
const FixedFeature* FixedFeatures::Typed(const char* name, uint32_t type, KvxError_t* status) const {
    const FixedFeature* feature = Find(name);
    *status = feature == nullptr ? KvxErrorNotFound : feature->type != type ? KvxErrorWrongType : KvxErrorSuccess;
    return *status == KvxErrorSuccess ? feature : nullptr;
}

KvxFeatureInfo FixedFeatures::Describe(const FixedFeature& feature) {
    KvxFeatureInfo info = {};
    info.name = texts_.Intern(feature.name);
    info.category = texts_.Intern(feature.category);
    info.displayName = info.name;
    info.tooltip = texts_.Intern(feature.description);
    info.description = info.tooltip;
    info.sfncNamespace = texts_.Intern("Standard");
    info.unit = texts_.Intern("");
    info.representation = info.unit;
    info.featureDataType = feature.type;
    // A command can be run but has no value to read, so it is writable without a writeInt
    // function. For the other types writeInt alone decides, which makes a string read-only.
    const bool writable = feature.type == KvxFeatureDataCommand || feature.writeInt;
    const bool readable = feature.type != KvxFeatureDataCommand;
    info.featureFlags = (readable ? kFlagReadable : 0) | (writable ? kFlagWritable : 0);
    return info;
}

KvxError_t FixedFeatures::List(std::vector<KvxFeatureInfo>* features) {
    features->clear();
    for (const FixedFeature& feature : features_) features->push_back(Describe(feature));
    return KvxErrorSuccess;
}

KvxError_t FixedFeatures::Info(const char* name, KvxFeatureInfo* info) {
    const FixedFeature* feature = Find(name);
    if (feature == nullptr) return KvxErrorNotFound;
    *info = Describe(*feature);
    return KvxErrorSuccess;
}

KvxError_t FixedFeatures::Access(const char* name, bool* readable, bool* writable) {
    const FixedFeature* feature = Find(name);
    if (feature == nullptr) return KvxErrorNotFound;
    // Access is derived from the same flags that List and Info report, so the answers cannot drift
    // apart.
    const KvxFeatureInfo info = Describe(*feature);
    *readable = (info.featureFlags & kFlagReadable) != 0;
    *writable = (info.featureFlags & kFlagWritable) != 0;
    return KvxErrorSuccess;
}

KvxError_t FixedFeatures::IntGet(const char* name, int64_t* value) {
    KvxError_t status;
    const FixedFeature* feature = Typed(name, KvxFeatureDataInt, &status);
    // The type match says nothing about the functions of the entry: an integer feature must be
    // added with readInt set, because calling an empty std::function throws
    // std::bad_function_call.
    return feature ? feature->readInt(value) : status;
}

KvxError_t FixedFeatures::IntSet(const char* name, int64_t value) {
    KvxError_t status;
    const FixedFeature* feature = Typed(name, KvxFeatureDataInt, &status);
    if (feature == nullptr) return status;
    if (!feature->writeInt) return KvxErrorInvalidAccess;
    int64_t min = 0, max = 0, inc = 1;
    // Limits are asked for at each write, not stored, so they may change between calls. A feature
    // without them takes the value as it is.
    if (feature->intLimits) {
        status = feature->intLimits(&min, &max, &inc);
        if (status != KvxErrorSuccess) return status;
        if (value < min || value > max) return KvxErrorInvalidValue;
        // Steps count from min, not from zero: with min 2 and inc 4, 6 is accepted (4 % 4 = 0) and
        // 8 refused (6 % 4 = 2). Testing inc > 1 first also keeps a zero increment out of the
        // modulo.
        if (inc > 1 && (value - min) % inc != 0) return KvxErrorInvalidValue;
    }
    return feature->writeInt(value);
}

KvxError_t FixedFeatures::IntRange(const char* name, int64_t* min, int64_t* max) {
    KvxError_t status;
    const FixedFeature* feature = Typed(name, KvxFeatureDataInt, &status);
    if (feature == nullptr) return status;
    int64_t inc = 1;
    if (!feature->intLimits) {
        *min = INT64_MIN;
        *max = INT64_MAX;
        return KvxErrorSuccess;
    }
    return feature->intLimits(min, max, &inc);
}

KvxError_t FixedFeatures::IntIncrement(const char* name, int64_t* increment) {
    KvxError_t status;
    const FixedFeature* feature = Typed(name, KvxFeatureDataInt, &status);
    if (feature == nullptr) return status;
    // intLimits fills three values at once; min and max only take up the two not wanted here. The
    // preset 1 is the answer when there are no limits.
    int64_t min = 0, max = 0;
    *increment = 1;
    return feature->intLimits ? feature->intLimits(&min, &max, increment) : KvxErrorSuccess;
}

KvxError_t FixedFeatures::StringGet(const char* name, std::string* value) {
    KvxError_t status;
    const FixedFeature* feature = Typed(name, KvxFeatureDataString, &status);
    return feature ? feature->readString(value) : status;
}

KvxError_t FixedFeatures::StringMaxLength(const char* name, uint32_t* length) {
    KvxError_t status;
    const FixedFeature* feature = Typed(name, KvxFeatureDataString, &status);
    if (feature == nullptr) return status;
    // The maximum is the length of the current value, read afresh and without a terminator: "abc"
    // gives 3. *length stays untouched if the read fails.
    std::string value;
    status = feature->readString(&value);
    if (status == KvxErrorSuccess) *length = static_cast<uint32_t>(value.size());
    return status;
}

KvxError_t FixedFeatures::CommandRun(const char* name) {
    KvxError_t status;
    const FixedFeature* feature = Typed(name, KvxFeatureDataCommand, &status);
    // The status is that of the run itself, which takes place on the caller's thread before this
    // returns.
    return feature ? feature->run() : status;
}

KvxError_t FixedFeatures::CommandIsDone(const char* name, bool* done) {
    KvxError_t status;
    const FixedFeature* feature = Typed(name, KvxFeatureDataCommand, &status);
    // The commands of these tables finish before their run returns.
    if (feature != nullptr) *done = true;
    return status;
}

}  // namespace kvxarv
