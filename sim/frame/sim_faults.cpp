// sim_faults.cpp - the fault table, in injection order.
#include "sim/frame/sim_faults.h"

#include "sim/frame/sim_immortal.h"
#include "sim/frame/sim_lock.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace kvxsim {

namespace {

// Keeps one process-wide list of faults and decides for each simulated call whether one of them
// applies. Faults enter through Inject or, as a set, through ReplaceConfigured; Hit asks Consume
// for the first match and then carries out a pause if that match is a delay. The list and the
// counters in its entries are shared by all calling threads, so they are touched only under the
// table's mutex, while the pause happens after it is released.
struct Fault {
    // A copy of the caller's definition whose skip and times are counted down in place, so
    // injecting the same definition twice gives two independent faults.
    FaultDef def;
    // Read only by ReplaceConfigured, to tell which entries to drop; matching and Clear treat both
    // kinds alike.
    bool fromConfiguration = false;
};

}  // namespace

struct Faults::Table {
    // Passable at process end, so a call from an exit handler cannot hang on a lock held by a
    // stopped thread.
    ExitSafeMutex mutex;
    // The order is the priority: Consume searches from the front.
    std::vector<Fault> faults;
};

// The first call builds the object and its table inside a static initialiser, which C++ runs once
// even when threads race for it.
Faults& Faults::Get() {
    static Faults* const faults = [] {
        auto* created = Immortal(new Faults);
        // Reachable from the Faults object marked above, so it needs no Immortal of its own.
        created->table_ = new Table;
        return created;
    }();
    return *faults;
}

void Faults::Inject(const FaultDef& fault) {
    // A stored zero would hit without end, because Consume counts down and erases only entries
    // whose times is above zero.
    if (fault.times == 0) return;
    ExitSafeLock lock(table_->mutex);
    table_->faults.push_back(Fault{fault, false});
}

// Removes configured faults as well as injected ones. A call already pausing in Hit still finishes
// its pause.
void Faults::Clear() {
    ExitSafeLock lock(table_->mutex);
    table_->faults.clear();
}

// Builds the new list and swaps it in under one lock, so no call sees a half-replaced table.
// Injected faults keep their order and remaining counts and end up ahead of the configured ones:
// with A configured, B injected and C configured, installing D and E gives B, D, E.
void Faults::ReplaceConfigured(const std::vector<FaultDef>& faults) {
    ExitSafeLock lock(table_->mutex);
    std::vector<Fault> kept;
    for (Fault& fault : table_->faults) {
        // Moving empties the old entry, which is fine because the whole old list is replaced
        // below.
        if (!fault.fromConfiguration) kept.push_back(std::move(fault));
    }
    for (const FaultDef& def : faults) {
        if (def.times != 0) kept.push_back(Fault{def, true});
    }
    table_->faults = std::move(kept);
}

// False means the call should do its normal work, either because nothing matched or because the
// match was only a delay; status is left untouched in both cases.
bool Faults::Hit(const char* entry, const char* feature, int32_t* status) {
    int32_t delayMs = 0;
    const bool answered = Consume(entry, feature, status, &delayMs);
    // Consume has returned and released the lock, so other threads can use the table during the
    // pause.
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return answered;
}

// At most one fault hits per call. With skip 1 and times 2, the first matching call passes, the
// second and third hit, the entry is then erased and the fourth passes.
bool Faults::Consume(const char* entry, const char* feature, int32_t* status, int32_t* delayMs) {
    ExitSafeLock lock(table_->mutex);
    for (auto it = table_->faults.begin(); it != table_->faults.end(); ++it) {
        const FaultDef& def = it->def;
        if (def.entry != entry) continue;
        // A fault tied to a feature never matches a call without a feature name; a fault without
        // one matches every call of its entry point.
        if (def.hasFeature && (feature == nullptr || def.feature != feature)) continue;
        // Each matching fault reached in the search uses up one skip, so two faults with skip 1
        // both count the same call. Faults behind the one that hits are not reached and keep their
        // counts.
        if (it->def.skip > 0) {
            // Let through by this fault; a later one may still hit the call.
            --it->def.skip;
            continue;
        }
        // Taken before the erase below, after which def would refer to a removed element.
        const bool slow = def.delayMs > 0;
        if (slow)
            *delayMs = def.delayMs;
        else
            *status = def.status;
        // Negative times is never decremented and so lasts until cleared. Erasing invalidates the
        // iterator, so the loop has to be left right after it.
        if (it->def.times > 0 && --it->def.times == 0) table_->faults.erase(it);
        return !slow;
    }
    // Neither output was written, so the zero delay set in Hit stands and no pause follows.
    return false;
}

}  // namespace kvxsim
