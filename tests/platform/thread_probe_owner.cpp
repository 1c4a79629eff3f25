// thread_probe_owner.cpp - a library that gives up a worker of another library while it is being
// unloaded itself, under the loader lock: what the adapter does with the SDK's worker at unload.
#include "platform/abi.h"
#include "platform/platform.h"

namespace {

using ProbeStart = void* (*)(void (*)(void*), void (*)(void*), void*);
using ProbeFinish = void (*)(void*);

platform::ModuleHandle g_probe = nullptr;
ProbeFinish g_finish = nullptr;
void* g_thread = nullptr;

struct AtUnload {
    ~AtUnload() {
        if (g_thread) g_finish(g_thread);
        if (g_probe) platform::FreeLibraryModule(g_probe);
    }
} g_atUnload;

}  // namespace

extern "C" PLATFORM_EXPORT int OwnerStart(const char* probePath, void (*done)(void*), void (*unloaded)(void*),
                                          void* context) {
    g_probe = platform::LoadLibraryPlain(probePath);
    if (!g_probe) return 0;
    const auto start = reinterpret_cast<ProbeStart>(platform::FindSymbol(g_probe, "ProbeStart"));
    g_finish = reinterpret_cast<ProbeFinish>(platform::FindSymbol(g_probe, "ProbeFinish"));
    if (!start || !g_finish) return 0;
    g_thread = start(done, unloaded, context);
    return g_thread != nullptr;
}
