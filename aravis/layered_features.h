// layered_features.h - two feature sets behind one handle: a name the first set has is the first
// set's, any other the second's. The camera's handle serves its node map and, beneath it, the
// counters of its stream, which Aravis keeps outside the node map.
#pragma once

#include <string>
#include <vector>

#include "aravis/feature_set.h"

namespace kvxarv {

class LayeredFeatures final : public FeatureSet {
public:
    LayeredFeatures(FeatureSet& first, FeatureSet& second) : first_(first), second_(second) {}

    bool Has(const char* name) override { return first_.Has(name) || second_.Has(name); }
    // The first set's features, then those of the second that the first does not hide.
    KvxError_t List(std::vector<KvxFeatureInfo>* features) override;
    KvxError_t Info(const char* name, KvxFeatureInfo* info) override { return Of(name).Info(name, info); }
    KvxError_t Selected(const char* name, std::vector<KvxFeatureInfo>* features) override {
        return Of(name).Selected(name, features);
    }
    KvxError_t Access(const char* name, bool* readable, bool* writable) override {
        return Of(name).Access(name, readable, writable);
    }

    KvxError_t IntGet(const char* name, int64_t* value) override { return Of(name).IntGet(name, value); }
    KvxError_t IntSet(const char* name, int64_t value) override { return Of(name).IntSet(name, value); }
    KvxError_t IntRange(const char* name, int64_t* min, int64_t* max) override {
        return Of(name).IntRange(name, min, max);
    }
    KvxError_t IntIncrement(const char* name, int64_t* increment) override {
        return Of(name).IntIncrement(name, increment);
    }
    KvxError_t FloatGet(const char* name, double* value) override { return Of(name).FloatGet(name, value); }
    KvxError_t FloatSet(const char* name, double value) override { return Of(name).FloatSet(name, value); }
    KvxError_t FloatRange(const char* name, double* min, double* max) override {
        return Of(name).FloatRange(name, min, max);
    }
    KvxError_t FloatIncrement(const char* name, bool* has, double* increment) override {
        return Of(name).FloatIncrement(name, has, increment);
    }
    KvxError_t EnumGet(const char* name, const char** entry) override { return Of(name).EnumGet(name, entry); }
    KvxError_t EnumSet(const char* name, const char* entry) override { return Of(name).EnumSet(name, entry); }
    KvxError_t EnumEntries(const char* name, std::vector<const char*>* entries) override {
        return Of(name).EnumEntries(name, entries);
    }
    KvxError_t EnumIsAvailable(const char* name, const char* entry, bool* available) override {
        return Of(name).EnumIsAvailable(name, entry, available);
    }
    KvxError_t EnumAsInt(const char* name, const char* entry, int64_t* value) override {
        return Of(name).EnumAsInt(name, entry, value);
    }
    KvxError_t EnumAsString(const char* name, int64_t value, const char** entry) override {
        return Of(name).EnumAsString(name, value, entry);
    }
    KvxError_t StringGet(const char* name, std::string* value) override { return Of(name).StringGet(name, value); }
    KvxError_t StringSet(const char* name, const char* value) override { return Of(name).StringSet(name, value); }
    KvxError_t StringMaxLength(const char* name, uint32_t* length) override {
        return Of(name).StringMaxLength(name, length);
    }
    KvxError_t BoolGet(const char* name, bool* value) override { return Of(name).BoolGet(name, value); }
    KvxError_t BoolSet(const char* name, bool value) override { return Of(name).BoolSet(name, value); }
    KvxError_t CommandRun(const char* name) override { return Of(name).CommandRun(name); }
    KvxError_t CommandIsDone(const char* name, bool* done) override { return Of(name).CommandIsDone(name, done); }
    KvxError_t RawGet(const char* name, std::vector<char>* bytes) override { return Of(name).RawGet(name, bytes); }
    KvxError_t RawSet(const char* name, const char* bytes, uint32_t length) override {
        return Of(name).RawSet(name, bytes, length);
    }
    KvxError_t RawLength(const char* name, uint32_t* length) override { return Of(name).RawLength(name, length); }

private:
    // The set a name belongs to; the first answers for a name neither has.
    FeatureSet& Of(const char* name) { return first_.Has(name) || !second_.Has(name) ? first_ : second_; }

    FeatureSet& first_;
    FeatureSet& second_;
};

}  // namespace kvxarv
