// sim_call.h - the frame of every exported simulator function: fault injection, journal, and no
// exception ever crossing the C boundary.
#pragma once

#include <cstdint>

#include "sdk/kvx_api.h"
#include "sim/frame/sim_config.h"
#include "sim/frame/sim_faults.h"
#include "sim/frame/sim_journal.h"

namespace kvxsim {

// `describe(Args&)` writes the input arguments, `body()` does the work and returns the status.
// `feature` is the call's feature-name argument (null when it has none) for feature faults.
// With the journal off the arguments are not even written.
template <typename Describe, typename Body>
KvxError_t Guarded(const char* entry, const char* feature, Describe&& describe, Body&& body) noexcept {
    Args args;
    const bool journaled = Journal::Get().On();
    try {
        if (journaled) describe(args);
        ConfigStore::Get().Current();  // a configuration's faults count from the first call on
        KvxError_t status;
        if (!Faults::Get().Hit(entry, feature, &status)) status = body();
        if (journaled) Journal::Get().Record(entry, args, status);
        return status;
    } catch (...) {
        try {
            if (journaled) Journal::Get().Record(entry, args, KvxErrorInternalFault);
        } catch (...) {}
        return KvxErrorInternalFault;
    }
}

// The same for entry points without a status: a fault hit skips the work.
template <typename Describe, typename Body>
void GuardedVoid(const char* entry, Describe&& describe, Body&& body) noexcept {
    Args args;
    const bool journaled = Journal::Get().On();
    try {
        if (journaled) describe(args);
        ConfigStore::Get().Current();
        KvxError_t ignored;
        if (!Faults::Get().Hit(entry, nullptr, &ignored)) body();
        if (journaled) Journal::Get().RecordVoid(entry, args);
    } catch (...) {
        try {
            if (journaled) Journal::Get().RecordVoid(entry, args);
        } catch (...) {}
    }
}

}  // namespace kvxsim
