// genicam_features.h - a camera's GenICam node map as the contract's feature set.
#pragma once

#include <arv.h>

#include <set>
#include <string>
#include <vector>

#include "aravis/feature_set.h"
#include "aravis/text_pool.h"

namespace kvxarv {

// Valid while the node map it wraps is, that is while its camera is open.
class GenicamFeatures final : public FeatureSet {
public:
    // Lists every feature node of the node map: first those reachable from its "Root" category, in
    // category order, then those of categories that no category holds, then the rest, in no
    // category, in the document's order. Enumeration entries and ports are no features.
    GenicamFeatures(ArvGc* genicam, TextPool& texts);

    bool Has(const char* name) override { return Node(name) != nullptr; }
    KvxError_t List(std::vector<KvxFeatureInfo>* features) override;
    KvxError_t Info(const char* name, KvxFeatureInfo* info) override;
    KvxError_t Selected(const char* name, std::vector<KvxFeatureInfo>* features) override;
    KvxError_t Access(const char* name, bool* readable, bool* writable) override;

    KvxError_t IntGet(const char* name, int64_t* value) override;
    KvxError_t IntSet(const char* name, int64_t value) override;
    KvxError_t IntRange(const char* name, int64_t* min, int64_t* max) override;
    KvxError_t IntIncrement(const char* name, int64_t* increment) override;
    KvxError_t FloatGet(const char* name, double* value) override;
    KvxError_t FloatSet(const char* name, double value) override;
    KvxError_t FloatRange(const char* name, double* min, double* max) override;
    KvxError_t FloatIncrement(const char* name, bool* has, double* increment) override;
    KvxError_t EnumGet(const char* name, const char** entry) override;
    KvxError_t EnumSet(const char* name, const char* entry) override;
    KvxError_t EnumEntries(const char* name, std::vector<const char*>* entries) override;
    KvxError_t EnumIsAvailable(const char* name, const char* entry, bool* available) override;
    KvxError_t EnumAsInt(const char* name, const char* entry, int64_t* value) override;
    KvxError_t EnumAsString(const char* name, int64_t value, const char** entry) override;
    KvxError_t StringGet(const char* name, std::string* value) override;
    KvxError_t StringSet(const char* name, const char* value) override;
    KvxError_t StringMaxLength(const char* name, uint32_t* length) override;
    KvxError_t BoolGet(const char* name, bool* value) override;
    KvxError_t BoolSet(const char* name, bool value) override;
    KvxError_t CommandRun(const char* name) override;
    KvxError_t CommandIsDone(const char* name, bool* done) override;
    KvxError_t RawGet(const char* name, std::vector<char>* bytes) override;
    KvxError_t RawSet(const char* name, const char* bytes, uint32_t length) override;
    KvxError_t RawLength(const char* name, uint32_t* length) override;

private:
    struct Listed {
        ArvGcFeatureNode* node;
        const char* category;
    };

    ArvGcFeatureNode* Node(const char* name);
    void Collect(const char* categoryName, const std::string& path, std::set<ArvGcNode*>& walked);
    // The node when it exists, has `type` and allows `use` now; else the status saying why not.
    KvxError_t Resolve(const char* name, uint32_t type, Use use, ArvGcFeatureNode** node);
    KvxError_t Allows(ArvGcFeatureNode* node, Use use);
    template <typename Value, typename Read>
    KvxError_t Fetch(const char* name, uint32_t type, Use use, Value* out, Read&& read);
    KvxFeatureInfo Describe(ArvGcFeatureNode* node, const char* category);
    const char* CategoryOf(ArvGcFeatureNode* node);
    ArvGcFeatureNode* Entry(ArvGcFeatureNode* enumeration, const char* entryName);

    ArvGc* genicam_;
    TextPool& texts_;
    std::vector<Listed> listed_;
};

// The contract's data type code of a node.
uint32_t TypeCodeOf(ArvGcNode* node);

}  // namespace kvxarv
