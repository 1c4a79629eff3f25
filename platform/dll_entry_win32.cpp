// dll_entry_win32.cpp - the adapter DLL's entry point, and what the runtime linked into the DLL
// keeps for the thread that unloads it.
//
// Thread notifications are switched off: the adapter keeps no per-thread state, and each
// notification would take the loader lock for every thread the host or the SDK starts. (A DLL
// with TLS callbacks, as the MinGW runtime gives it, still has those called at every thread's end.)
//
// The thread runtime linked into the DLL (MinGW's winpthreads) makes a record for every thread
// that first uses it from inside the DLL: a copy of the thread's handle, an event, memory, all
// reached through a TLS slot it allocates once per loaded copy of the DLL. A thread that ends
// gives its record back through the TLS callback; at an unload the runtime gives back nothing.
// A host thread that loads, uses and unloads the adapter again and again would lose a record and
// a TLS slot at each round, and the process has 1,088 slots. So when the DLL is freed (not at
// process end), the last of its exit handlers detaches the unloading thread from the runtime as
// that thread's end would, frees the slot that this left empty, and frees the C++ library's
// emergency pool for exceptions, the one allocation of its own that it never gives back; unless
// the exit handler kept the DLL mapped for a host thread still inside it, which goes on using both.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

#include "platform/platform.h"

#if defined(__MINGW32__) && __has_include(<pthread.h>)
#include <pthread.h>
#define PLATFORM_THREAD_RUNTIME_RECORDS 1
#endif

#ifdef __GLIBCXX__
namespace __gnu_cxx {
// The C++ library's own: frees the emergency pool it keeps for exceptions thrown while memory is
// short (about 73 kB, allocated as the DLL loads and otherwise never given back). Declared by no
// header; memory checkers call it at a process's end.
void __freeres();  // NOLINT(bugprone-reserved-identifier)
}  // namespace __gnu_cxx
#endif

namespace {

#ifdef PLATFORM_THREAD_RUNTIME_RECORDS
HMODULE g_module = nullptr;
// Set by DLL_PROCESS_DETACH, which runs before the exit handlers: true for a FreeLibrary, false
// at process end, where the other threads are gone and nothing is given back.
bool g_unloadedByTheHost = false;

// The TLS callbacks of this module, from its PE header: the runtime's thread-end work.
PIMAGE_TLS_CALLBACK* TlsCallbacks() {
    const auto* base = reinterpret_cast<const unsigned char*>(g_module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    if (entry.VirtualAddress == 0) return nullptr;
    const auto* tls = reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + entry.VirtualAddress);
    return reinterpret_cast<PIMAGE_TLS_CALLBACK*>(tls->AddressOfCallBacks);
}

// The highest TLS index Windows hands out (64 slots and 1,024 expansion slots).
constexpr DWORD kTlsSlots = 1088;

void DetachUnloadingThreadFromRuntime() {
    // A DLL the exit handler kept mapped (a host thread still inside it) keeps its runtime too.
    if (!g_unloadedByTheHost || platform::OwnModuleKept()) return;
    PIMAGE_TLS_CALLBACK* callbacks = TlsCallbacks();
    if (!callbacks) return;
    // Makes sure this thread has its record, so that the slot holding it shows below even when
    // only other threads used the runtime.
    (void)pthread_self();
    // Which slots hold a value for this thread before and after: the one the runtime empties as it
    // gives the record back is the runtime's, allocated by this copy of the DLL.
    static void* before[kTlsSlots];
    const DWORD lastError = GetLastError();
    for (DWORD slot = 0; slot < kTlsSlots; ++slot) before[slot] = TlsGetValue(slot);
    for (; *callbacks; ++callbacks) (*callbacks)(g_module, DLL_THREAD_DETACH, nullptr);
    for (DWORD slot = 0; slot < kTlsSlots; ++slot)
        if (before[slot] && !TlsGetValue(slot)) TlsFree(slot);
    SetLastError(lastError);
#ifdef __GLIBCXX__
    // Nothing of the DLL throws any more.
    __gnu_cxx::__freeres();
#endif
}

// Registered before any other exit handler of the DLL (the static objects' destructors, the
// adapter's own), so that it runs after all of them: nothing of the DLL uses the runtime again.
__attribute__((constructor(101))) void RegisterRuntimeDetach() { (void)std::atexit(DetachUnloadingThreadFromRuntime); }
#endif

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
#ifdef PLATFORM_THREAD_RUNTIME_RECORDS
    if (reason == DLL_PROCESS_ATTACH) g_module = module;
    if (reason == DLL_PROCESS_DETACH) g_unloadedByTheHost = reserved == nullptr;
#else
    (void)reserved;
#endif
    return TRUE;
}
