// process_census_win32.cpp - handles and TLS slots of this process.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <vector>

#include "platform/support/process_census.h"

namespace platform {

namespace {

// Handle values are multiples of 4; a test process holds far fewer than this many.
constexpr ULONG_PTR kHandleValuesSearched = 4 * 16384;

long CountHandles() {
    // Wine answers GetProcessHandleCount with 0, so the handles are counted one by one.
    long count = 0;
    for (ULONG_PTR value = 4; value < kHandleValuesSearched; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

long CountTlsSlotsInUse() {
    // Every free slot is taken once and given back: what could not be taken is in use.
    std::vector<DWORD> taken;
    for (DWORD slot = TlsAlloc(); slot != TLS_OUT_OF_INDEXES; slot = TlsAlloc()) taken.push_back(slot);
    for (DWORD slot : taken) TlsFree(slot);
    constexpr long kSlots = TLS_MINIMUM_AVAILABLE + 1024;
    return kSlots - static_cast<long>(taken.size());
}

}  // namespace

ProcessCensus TakeProcessCensus() {
    ProcessCensus census;
    census.handles = CountHandles();
    census.tlsSlots = CountTlsSlotsInUse();
    return census;
}

}  // namespace platform
