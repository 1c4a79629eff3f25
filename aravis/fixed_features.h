// fixed_features.h - a small fixed table of features that this library answers itself: the
// transport layer's identity, a stream's packet size and its counters, which Aravis 0.8 keeps
// outside any node map.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "aravis/feature_set.h"
#include "aravis/text_pool.h"

namespace kvxarv {

struct FixedFeature {
    std::string name;
    uint32_t type = KvxFeatureDataString;  // String, Int or Command
    std::string description;
    std::string category = "/";
    std::function<KvxError_t(std::string*)> readString;
    std::function<KvxError_t(int64_t*)> readInt;
    std::function<KvxError_t(int64_t)> writeInt;                        // absent: read-only
    std::function<KvxError_t(int64_t*, int64_t*, int64_t*)> intLimits;  // min, max, increment
    std::function<KvxError_t()> run;
};

class FixedFeatures final : public FeatureSet {
public:
    explicit FixedFeatures(TextPool& texts) : texts_(texts) {}
    void Add(FixedFeature feature) { features_.push_back(std::move(feature)); }

    bool Has(const char* name) override { return Find(name) != nullptr; }
    KvxError_t List(std::vector<KvxFeatureInfo>* features) override;
    KvxError_t Info(const char* name, KvxFeatureInfo* info) override;
    KvxError_t Access(const char* name, bool* readable, bool* writable) override;
    KvxError_t IntGet(const char* name, int64_t* value) override;
    KvxError_t IntSet(const char* name, int64_t value) override;
    KvxError_t IntRange(const char* name, int64_t* min, int64_t* max) override;
    KvxError_t IntIncrement(const char* name, int64_t* increment) override;
    KvxError_t StringGet(const char* name, std::string* value) override;
    KvxError_t StringMaxLength(const char* name, uint32_t* length) override;
    KvxError_t CommandRun(const char* name) override;
    KvxError_t CommandIsDone(const char* name, bool* done) override;

private:
    const FixedFeature* Find(const char* name) const;
    const FixedFeature* Typed(const char* name, uint32_t type, KvxError_t* status) const;
    KvxFeatureInfo Describe(const FixedFeature& feature);

    TextPool& texts_;
    std::vector<FixedFeature> features_;
};

}  // namespace kvxarv
