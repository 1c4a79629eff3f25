// feature_set.cpp - what every feature set shares: its invalidation registrations.
#include "aravis/feature_set.h"

#include <algorithm>

namespace kvxarv {

// Keeps the list of invalidation callbacks for a feature set, with its own mutex guarding every
// access. Register adds an entry for an existing feature, Unregister removes it, and Registrations
// hands out a copy.
KvxError_t FeatureSet::Register(const char* name, KvxInvalidationCallback callback, void* context) {
    if (!Has(name)) return KvxErrorNotFound;
    std::lock_guard<std::mutex> lock(registrationsMutex_);
    // Name and callback form the key; the same pair with another context is still a duplicate.
    for (const Registration& r : registrations_)
        if (r.name == name && r.callback == callback) return KvxErrorAlready;
    registrations_.push_back({name, callback, context});
    return KvxErrorSuccess;
}

KvxError_t FeatureSet::Unregister(const char* name, KvxInvalidationCallback callback) {
    std::lock_guard<std::mutex> lock(registrationsMutex_);
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [&](const Registration& r) { return r.name == name && r.callback == callback; });
    if (it == registrations_.end()) return KvxErrorNotFound;
    registrations_.erase(it);
    return KvxErrorSuccess;
}

// Returning a copy lets callbacks run without the mutex, so they may register or unregister
// themselves.
std::vector<FeatureSet::Registration> FeatureSet::Registrations() {
    std::lock_guard<std::mutex> lock(registrationsMutex_);
    return registrations_;
}

}  // namespace kvxarv
