// dll_entry_win32.cpp - the adapter DLL's entry point.
//
// Thread notifications are switched off: the adapter keeps no per-thread state, and each
// notification would take the loader lock for every thread the host or the SDK starts.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
    return TRUE;
}
