// sim_feature_rules.cpp - how the features of one object depend on each other, as on a GenICam
// camera: selected features ("TriggerMode" holds one value per "TriggerSelector" entry) and the
// sensor's bounds (an offset plus its size stays within "WidthMax" / "HeightMax").
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/model/sim_camera.h"

namespace kvxsim {

namespace {

struct SensorAxis {
    const char* offset;
    const char* size;
    const char* sensor;
};
constexpr SensorAxis kSensorAxes[] = {{"OffsetX", "Width", "WidthMax"}, {"OffsetY", "Height", "HeightMax"}};

const Feature* FindInt(const FeatureSet& features, const char* name) {
    const Feature* feature = features.Find(name);
    return feature != nullptr && feature->def.kind == FeatureKind::Int ? feature : nullptr;
}

std::string Format(const FeatureDef& def, const FeatureValue& value) {
    char text[64];
    switch (def.kind) {
        case FeatureKind::Int: (void)std::snprintf(text, sizeof text, "%" PRId64, value.intValue); return text;
        case FeatureKind::Float: (void)std::snprintf(text, sizeof text, "%.15g", value.floatValue); return text;
        case FeatureKind::Enum: return def.entries[value.enumCurrent].name;
        case FeatureKind::String: return value.stringValue;
        case FeatureKind::Bool: return value.boolValue ? "1" : "0";
        default: return std::string();
    }
}

bool HasValue(FeatureKind kind) {
    return kind == FeatureKind::Int || kind == FeatureKind::Float || kind == FeatureKind::Enum ||
           kind == FeatureKind::String || kind == FeatureKind::Bool;
}

}  // namespace

void FeatureSet::BindSelections() {
    for (Feature& feature : features_) {
        const Feature* selector = feature.def.selector.empty() ? nullptr : Find(feature.def.selector.c_str());
        if (selector == nullptr || selector->def.kind != FeatureKind::Enum || selector == &feature) continue;
        const std::vector<EnumEntry>& entries = selector->def.entries;
        feature.selector = static_cast<size_t>(selector - features_.data());
        feature.selected.assign(entries.size(), ValueOf(feature.def));
        for (const auto& named : feature.def.selectedValues) {
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].name == named.first) feature.selected[i] = named.second;
        }
        SetValue(feature.def, feature.selected[selector->def.enumCurrent]);
    }
}

void FeatureSet::Reselect(const Feature& selector, size_t previousEntry) {
    const size_t position = static_cast<size_t>(&selector - features_.data());
    const size_t current = selector.def.enumCurrent;
    for (Feature& feature : features_) {
        if (feature.selector != position) continue;
        feature.selected[previousEntry] = ValueOf(feature.def);
        SetValue(feature.def, feature.selected[current]);
    }
}

// Only where the camera has the offset, the size and the sensor bound, all non-negative; the
// features' own ranges cover everything else.
bool FeatureSet::StaysOnSensor(const char* name, int64_t value) const {
    for (const SensorAxis& axis : kSensorAxes) {
        const char* partnerName;
        if (std::strcmp(name, axis.offset) == 0)
            partnerName = axis.size;
        else if (std::strcmp(name, axis.size) == 0)
            partnerName = axis.offset;
        else
            continue;
        const Feature* partner = FindInt(*this, partnerName);
        const Feature* sensor = FindInt(*this, axis.sensor);
        if (partner == nullptr || sensor == nullptr) return true;
        const int64_t other = partner->def.intValue;
        const int64_t bound = sensor->def.intValue;
        if (value < 0 || other < 0 || bound < 0) return true;
        return value <= bound - other;
    }
    return true;
}

KvxError_t FeatureSet::ValueText(const char* name, const char* selectorEntry, std::string* text) const {
    const Feature* feature = Find(name);
    if (feature == nullptr) return KvxErrorNotFound;
    if (!HasValue(feature->def.kind)) return KvxErrorWrongType;
    if (selectorEntry == nullptr) {
        *text = Format(feature->def, ValueOf(feature->def));
        return KvxErrorSuccess;
    }
    if (feature->selector == Feature::kNotSelected) return KvxErrorInvalidValue;
    const FeatureDef& selector = features_[feature->selector].def;
    for (size_t i = 0; i < selector.entries.size(); ++i) {
        if (selector.entries[i].name != selectorEntry) continue;
        const bool current = i == selector.enumCurrent;
        *text = Format(feature->def, current ? ValueOf(feature->def) : feature->selected[i]);
        return KvxErrorSuccess;
    }
    return KvxErrorInvalidValue;
}

KvxError_t FeatureSet::SetText(const char* name, const std::string& text) {
    const Feature* feature = Find(name);
    if (feature == nullptr) return KvxErrorNotFound;
    char* end = nullptr;
    switch (feature->def.kind) {
        case FeatureKind::Int: {
            const long long value = std::strtoll(text.c_str(), &end, 10);
            return end != nullptr && *end == '\0' ? IntSet(name, value) : KvxErrorInvalidValue;
        }
        case FeatureKind::Float: {
            const double value = std::strtod(text.c_str(), &end);
            return end != nullptr && *end == '\0' ? FloatSet(name, value) : KvxErrorInvalidValue;
        }
        case FeatureKind::Enum: return EnumSet(name, text.c_str());
        case FeatureKind::String: return StringSet(name, text.c_str());
        case FeatureKind::Bool: return BoolSet(name, text == "1" ? 1 : 0);
        default: return KvxErrorWrongType;
    }
}

void FeatureSet::ResetValues(const std::vector<FeatureDef>& configured) {
    for (const FeatureDef& def : configured) {
        auto it = index_.find(def.name);
        if (it != index_.end()) SetValue(features_[it->second].def, ValueOf(def));
    }
    // Each selected feature's entries again from its configured value and those named per entry.
    BindSelections();
}

}  // namespace kvxsim
