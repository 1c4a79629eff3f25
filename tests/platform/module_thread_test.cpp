// module_thread_test.cpp - workers that keep the library they run in loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/support/support.h"
#include "test_support.h"

namespace {

struct WorkerRun {
    std::atomic<bool> done{false};
    std::thread::id thread;
    unsigned delayMs = 0;
};

void RecordRun(void* argument) {
    auto* run = static_cast<WorkerRun*>(argument);
    if (run->delayMs) platform::SleepMilliseconds(run->delayMs);
    run->thread = std::this_thread::get_id();
    run->done = true;
}

TEST(ModuleThread, RunsTheFunctionWithItsArgumentOnItsOwnThread) {
    // Several in a row: each start and finish must leave nothing behind for the next.
    WorkerRun runs[8];
    for (WorkerRun& run : runs) {
        platform::ModuleThread* thread = platform::ModuleThread::Start(RecordRun, &run);
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(platform_test::WaitFor([&] { return run.done.load(); }));
        thread->Finish();
        EXPECT_NE(run.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(platform::ModuleThread::Start(nullptr, nullptr), nullptr);
}

TEST(ModuleThread, FinishWhileTheFunctionStillRunsWaitsForItsEnd) {
    // Nothing of the thread may still run once Finish returned: under Wine a thread that ends
    // while the process ends can hang the process's exit.
    WorkerRun run;
    run.delayMs = 100;
    platform::ModuleThread* thread = platform::ModuleThread::Start(RecordRun, &run);
    ASSERT_NE(thread, nullptr);
    thread->Finish();
    EXPECT_TRUE(run.done.load());
}

// --- The library case ----------------------------------------------------------------------------

struct Events {
    std::mutex lock;
    std::vector<std::string> seen;

    void Add(const char* what) {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(what);
    }
    std::vector<std::string> Get() {
        std::lock_guard<std::mutex> guard(lock);
        return seen;
    }
};

void OnDone(void* context) { static_cast<Events*>(context)->Add("worker done"); }
void OnUnloaded(void* context) { static_cast<Events*>(context)->Add("library unloaded"); }

using ProbeStart = void* (*)(void (*)(void*), void (*)(void*), void*);
using ProbeFinish = void (*)(void*);

// Never destroyed: should a library only go at exit, its destructor must still find this.
Events* const g_events = new Events;

TEST(ModuleThread, KeepsItsLibraryLoadedUntilTheFunctionReturned) {
    const std::string probePath = platform_test::BesideExecutable(THREAD_PROBE_FILE);
    for (const bool finish : {true, false}) {
        // With Finish the owner gives the worker up as the adapter does at unload; with Abandon,
        // as it gives up a worker that does not stop in time.
        SCOPED_TRACE(finish ? "finished" : "abandoned");
        platform::ModuleHandle probe = platform::LoadLibraryPlain(probePath.c_str());
        ASSERT_NE(probe, nullptr) << probePath;
        auto start = reinterpret_cast<ProbeStart>(platform::FindSymbol(probe, "ProbeStart"));
        auto finishThread =
            reinterpret_cast<ProbeFinish>(platform::FindSymbol(probe, finish ? "ProbeFinish" : "ProbeAbandon"));
        ASSERT_NE(start, nullptr);
        ASSERT_NE(finishThread, nullptr);

        g_events->seen.clear();
        void* thread = start(OnDone, OnUnloaded, g_events);
        ASSERT_NE(thread, nullptr);
        finishThread(thread);
        // Were the library unmapped now, the worker would crash in its sleep.
        platform::FreeLibraryModule(probe);

        EXPECT_TRUE(platform_test::WaitFor([&] { return g_events->Get().size() == 2; }));
        // The library goes only after the worker is through, and it does go: no reference is left.
        EXPECT_EQ(g_events->Get(), (std::vector<std::string>{"worker done", "library unloaded"}));
    }
}

using OwnerStart = int (*)(const char*, void (*)(void*), void (*)(void*), void*);

TEST(ModuleThread, FinishFromAnotherLibrarysUnload) {
    // The owner library's unload ends the worker while the loader lock is held; a thread's end
    // needs that lock, so Finish must not wait for the thread to end on its own.
    const std::string ownerPath = platform_test::BesideExecutable(THREAD_PROBE_OWNER_FILE);
    platform::ModuleHandle owner = platform::LoadLibraryPlain(ownerPath.c_str());
    ASSERT_NE(owner, nullptr) << ownerPath;
    auto start = reinterpret_cast<OwnerStart>(platform::FindSymbol(owner, "OwnerStart"));
    ASSERT_NE(start, nullptr);
    g_events->seen.clear();
    ASSERT_TRUE(start(platform_test::BesideExecutable(THREAD_PROBE_FILE).c_str(), OnDone, OnUnloaded, g_events));
    platform::FreeLibraryModule(owner);

    EXPECT_TRUE(platform_test::WaitFor([&] { return g_events->Get().size() == 2; }));
    EXPECT_EQ(g_events->Get(), (std::vector<std::string>{"worker done", "library unloaded"}));
}

}  // namespace
