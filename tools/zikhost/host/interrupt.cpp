// interrupt.cpp - the Ctrl-C flag.
#include "tools/zikhost/host/interrupt.h"

#include <atomic>
#include <cstdlib>

#include "platform/support/support.h"

namespace zikhost {

namespace {

// Counts Ctrl-C presses in a lock-free atomic, so the handler can run at any moment while the
// acquisition polls CtrlCPressed.
std::atomic<int> g_presses{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from a signal handler");

void OnCtrlC() {
    // fetch_add returns the count before this press: 0 only sets the flag, 1 exits without
    // cleanup.
    if (g_presses.fetch_add(1) > 0) std::_Exit(kExitInterrupted);
}

}  // namespace

void CatchCtrlC() { platform::CatchInterrupt(OnCtrlC); }

bool CtrlCPressed() { return g_presses.load() > 0; }

}  // namespace zikhost
