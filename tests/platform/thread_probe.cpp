// thread_probe.cpp - a loadable library whose worker thread must outlive its owner's unload.
//
// The test program loads it, starts a worker in it, gives the worker up and unloads the library
// at once. The worker keeps running code of this library after that; the library's static
// destructor tells the program when it is really unloaded.
#include <cstdio>

#include "platform/abi.h"
#include "platform/support/support.h"

namespace {

struct Callbacks {
    void (*done)(void*);
    void (*unloaded)(void*);
    void* context;
};

Callbacks g_callbacks{};
char g_exitReportPath[1024] = {};

void Worker(void* argument) {
    platform::SleepMilliseconds(200);
    const auto* callbacks = static_cast<const Callbacks*>(argument);
    callbacks->done(callbacks->context);
    // Still inside this library after the owner has let it go.
    platform::SleepMilliseconds(100);
}

struct AtUnload {
    ~AtUnload() {
        if (g_callbacks.unloaded) g_callbacks.unloaded(g_callbacks.context);
        if (g_exitReportPath[0]) {
            if (std::FILE* f = std::fopen(g_exitReportPath, "wb")) {
                std::fprintf(f, "terminating=%d\n", platform::ProcessIsTerminating() ? 1 : 0);
                std::fclose(f);
            }
        }
    }
} g_atUnload;

}  // namespace

extern "C" PLATFORM_EXPORT void* ProbeStart(void (*done)(void*), void (*unloaded)(void*), void* context) {
    g_callbacks = Callbacks{done, unloaded, context};
    return platform::ModuleThread::Start(Worker, &g_callbacks);
}

extern "C" PLATFORM_EXPORT void ProbeFinish(void* thread) { static_cast<platform::ModuleThread*>(thread)->Finish(); }
extern "C" PLATFORM_EXPORT void ProbeAbandon(void* thread) { static_cast<platform::ModuleThread*>(thread)->Abandon(); }

// Writes what ProcessIsTerminating said when the library was unloaded into the file.
extern "C" PLATFORM_EXPORT void ProbeReportAtUnload(const char* path) {
    std::snprintf(g_exitReportPath, sizeof g_exitReportPath, "%s", path);
}
