// feature_set.h - the features behind one handle: a camera's GenICam node map, or the small
// fixed tables of a stream and a transport layer.
//
// Callers have checked the handle, the record sizes and every pointer argument; names are never
// null here. An operation a set does not override answers for the named feature's absence
// (KvxErrorNotFound) or for its type (KvxErrorWrongType).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/kvx_api.h"

namespace kvxarv {

// How an operation uses a feature, for the access check.
enum class Use { Read, Write, Query };

class FeatureSet {
public:
    virtual ~FeatureSet() = default;

    virtual bool Has(const char* name) = 0;
    virtual KvxError_t List(std::vector<KvxFeatureInfo>* features) = 0;
    virtual KvxError_t Info(const char* name, KvxFeatureInfo* info) = 0;
    virtual KvxError_t Selected(const char* name, std::vector<KvxFeatureInfo>* features) { return Missing(name); }
    virtual KvxError_t Access(const char* name, bool* readable, bool* writable) = 0;

    virtual KvxError_t IntGet(const char* name, int64_t* value) { return Missing(name); }
    virtual KvxError_t IntSet(const char* name, int64_t value) { return Missing(name); }
    virtual KvxError_t IntRange(const char* name, int64_t* min, int64_t* max) { return Missing(name); }
    virtual KvxError_t IntIncrement(const char* name, int64_t* increment) { return Missing(name); }
    virtual KvxError_t FloatGet(const char* name, double* value) { return Missing(name); }
    virtual KvxError_t FloatSet(const char* name, double value) { return Missing(name); }
    virtual KvxError_t FloatRange(const char* name, double* min, double* max) { return Missing(name); }
    virtual KvxError_t FloatIncrement(const char* name, bool* has, double* increment) { return Missing(name); }
    virtual KvxError_t EnumGet(const char* name, const char** entry) { return Missing(name); }
    virtual KvxError_t EnumSet(const char* name, const char* entry) { return Missing(name); }
    // The names of the entries, available now or not, in the node's order.
    virtual KvxError_t EnumEntries(const char* name, std::vector<const char*>* entries) { return Missing(name); }
    virtual KvxError_t EnumIsAvailable(const char* name, const char* entry, bool* available) { return Missing(name); }
    virtual KvxError_t EnumAsInt(const char* name, const char* entry, int64_t* value) { return Missing(name); }
    virtual KvxError_t EnumAsString(const char* name, int64_t value, const char** entry) { return Missing(name); }
    virtual KvxError_t StringGet(const char* name, std::string* value) { return Missing(name); }
    virtual KvxError_t StringSet(const char* name, const char* value) { return Missing(name); }
    virtual KvxError_t StringMaxLength(const char* name, uint32_t* length) { return Missing(name); }
    virtual KvxError_t BoolGet(const char* name, bool* value) { return Missing(name); }
    virtual KvxError_t BoolSet(const char* name, bool value) { return Missing(name); }
    virtual KvxError_t CommandRun(const char* name) { return Missing(name); }
    virtual KvxError_t CommandIsDone(const char* name, bool* done) { return Missing(name); }
    virtual KvxError_t RawGet(const char* name, std::vector<char>* bytes) { return Missing(name); }
    virtual KvxError_t RawSet(const char* name, const char* bytes, uint32_t length) { return Missing(name); }
    virtual KvxError_t RawLength(const char* name, uint32_t* length) { return Missing(name); }

    // Invalidation callbacks of this set's features. Aravis reports no changes of its own, so a
    // successful write or command through this library counts as a possible change of every
    // registered feature of the set: each callback is then run once, outside every lock.
    KvxError_t Register(const char* name, KvxInvalidationCallback callback, void* context);
    KvxError_t Unregister(const char* name, KvxInvalidationCallback callback);
    struct Registration {
        std::string name;
        KvxInvalidationCallback callback;
        void* context;
    };
    std::vector<Registration> Registrations();

protected:
    KvxError_t Missing(const char* name) { return Has(name) ? KvxErrorWrongType : KvxErrorNotFound; }

private:
    std::mutex registrationsMutex_;
    std::vector<Registration> registrations_;
};

}  // namespace kvxarv
