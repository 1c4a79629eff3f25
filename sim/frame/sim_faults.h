// sim_faults.h - injected failures: an entry point answers a chosen status instead of working, or
// works only after a pause (a slow call).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvxsim {

struct FaultDef {
    std::string entry;
    bool hasFeature = false;
    std::string feature;
    int32_t status = 0;
    int32_t times = -1;   // > 0: that many hits; < 0: until cleared; 0: never hits
    int32_t skip = 0;     // matching calls let through before the first hit
    int32_t delayMs = 0;  // > 0: a hit pauses the call that long, and then it works (status unused)
};

class Faults {
public:
    static Faults& Get();

    void Inject(const FaultDef& fault);
    void Clear();
    // The faults that came with a configuration are replaced when another one is installed;
    // those injected through the control interface stay.
    void ReplaceConfigured(const std::vector<FaultDef>& faults);
    // Consumes one hit of the first matching fault. `feature` is the call's feature-name
    // argument, null for calls that have none. A delay's hit pauses the calling thread, with no
    // lock of the simulator held, and answers false: the call then does its work.
    bool Hit(const char* entry, const char* feature, int32_t* status);

private:
    Faults() = default;
    // Hit's work under the table's lock; sets `delayMs` for a delay's hit.
    bool Consume(const char* entry, const char* feature, int32_t* status, int32_t* delayMs);
    struct Table;
    Table* table_ = nullptr;
};

}  // namespace kvxsim
