// cpu_features.cpp - the processor's vector instruction sets, from the compiler's CPU probe.
#include "platform/cpu_features.h"

namespace platform {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

// The probe fills its answers from a constructor; a caller from another static constructor may come
// first, and asking it to fill them again is cheap.
bool CpuHasSsse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

bool CpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#else

bool CpuHasSsse3() { return false; }
bool CpuHasAvx2() { return false; }

#endif

}  // namespace platform
