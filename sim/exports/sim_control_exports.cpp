// sim_control_exports.cpp - the control interface both simulated libraries export
// (sim/kvxsim_control.h). Each library has its own journal, faults and configuration.
#include "sim/kvxsim_control.h"

#include "sim/exports/sim_entry_points.h"
#include "sim/frame/sim_config.h"
#include "sim/frame/sim_faults.h"
#include "sim/frame/sim_journal.h"

extern "C" {

PLATFORM_EXPORT void PLATFORM_CALL KvxSim_InjectFaultAfter(const char* entryPoint, const char* feature, int32_t status,
                                                           int32_t times, int32_t skip) {
    if (entryPoint == nullptr) return;
    try {
        kvxsim::FaultDef fault;
        fault.entry = entryPoint;
        fault.hasFeature = feature != nullptr;
        if (feature != nullptr) fault.feature = feature;
        fault.status = status;
        fault.times = times;
        fault.skip = skip < 0 ? 0 : skip;
        // Looked up first so that the configuration's own faults keep their place in front.
        kvxsim::ConfigStore::Get().Current();
        kvxsim::Faults::Get().Inject(fault);
    } catch (...) {}
}

PLATFORM_EXPORT void PLATFORM_CALL KvxSim_InjectFault(const char* entryPoint, const char* feature, int32_t status,
                                                      int32_t times) {
    KvxSim_InjectFaultAfter(entryPoint, feature, status, times, 0);
}

PLATFORM_EXPORT void PLATFORM_CALL KvxSim_ClearFaults(void) {
    try {
        kvxsim::Faults::Get().Clear();
    } catch (...) {}
}

PLATFORM_EXPORT size_t PLATFORM_CALL KvxSim_ReadJournal(char* buffer, size_t size) {
    try {
        return kvxsim::Journal::Get().Read(buffer, size);
    } catch (...) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return 0;
    }
}

PLATFORM_EXPORT void PLATFORM_CALL KvxSim_ClearJournal(void) {
    try {
        kvxsim::Journal::Get().Clear();
    } catch (...) {}
}

PLATFORM_EXPORT void PLATFORM_CALL KvxSim_SetJournal(int32_t on) { kvxsim::Journal::Get().SetOn(on != 0); }

PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_LoadConfiguration(const char* json) {
    try {
        return kvxsim::ConfigStore::Get().LoadExplicit(json) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

}  // extern "C"
