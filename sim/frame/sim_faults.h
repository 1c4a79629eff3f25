// sim_faults.h - injected failures: an entry point answers a chosen status instead of working.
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
    int32_t times = -1;  // > 0: that many hits; < 0: until cleared; 0: never hits
    int32_t skip = 0;    // matching calls let through before the first hit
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
    // argument, null for calls that have none.
    bool Hit(const char* entry, const char* feature, int32_t* status);

private:
    Faults() = default;
    struct Table;
    Table* table_ = nullptr;
};

}  // namespace kvxsim
