// sim_worker.cpp - start and stop protocol of a worker thread.
#include "sim/capture/sim_worker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/support/support.h"
#include "sim/frame/sim_immortal.h"

namespace kvxsim {

namespace {

// What one worker thread shares with its owner. Blocks are never freed: the thread still touches
// its block's mutex after it acknowledged, and an abandoned thread may touch it at any time.
using Clock = std::chrono::steady_clock;

struct Block {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable acknowledged;
    std::deque<std::function<void()>> items;
    std::multimap<Clock::time_point, std::function<void()>> delayed;  // equal times keep their order
    bool stop = false;
    bool finished = false;
    // No thread_local: a library with a TLS block of its own, loaded and unloaded again and
    // again, leaves stale entries that the leak checker trips over.
    std::atomic<std::thread::id> thread{std::thread::id()};
};

// The next item to run, once one is there and due; false when the worker is to stop.
bool NextItem(Block* block, std::unique_lock<std::mutex>& lock, std::function<void()>& item) {
    for (;;) {
        if (block->stop) return false;
        if (!block->items.empty()) {
            item = std::move(block->items.front());
            block->items.pop_front();
            return true;
        }
        if (!block->delayed.empty()) {
            const auto first = block->delayed.begin();
            if (first->first <= Clock::now()) {
                item = std::move(first->second);
                block->delayed.erase(first);
                return true;
            }
            block->wake.wait_until(lock, first->first);
        } else {
            block->wake.wait(lock);
        }
    }
}

}  // namespace

struct Worker::Control {
    std::mutex mutex;  // guards the fields below, never held while waiting for the thread
    Block* block = nullptr;
    platform::ModuleThread* thread = nullptr;
    std::vector<Block*> spare;      // blocks whose thread acknowledged its end; reused
    std::vector<Block*> abandoned;  // blocks of threads that did not stop in time
};

namespace {

void WorkerMain(void* argument) {
    auto* block = static_cast<Block*>(argument);
    block->thread = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(block->mutex);
    std::function<void()> item;
    while (NextItem(block, lock, item)) {
        lock.unlock();
        try {
            item();
        } catch (...) {
            // A failing item must not end frame delivery for the items behind it.
        }
        item = nullptr;
        lock.lock();
    }
    block->items.clear();
    block->delayed.clear();
    block->thread = std::thread::id();
    // The last thing the thread does with the block before its function returns.
    block->finished = true;
    block->acknowledged.notify_all();
}

// Every worker ever created, for StopAll; never freed.
struct WorkerList {
    std::mutex mutex;
    std::vector<Worker*> workers;
};

WorkerList& Workers() {
    static WorkerList* const registry = Immortal(new WorkerList);
    return *registry;
}

}  // namespace

Worker* Worker::Create() {
    auto* created = Immortal(new Worker);
    created->control_ = new Control;
    WorkerList& registry = Workers();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.workers.push_back(created);
    return created;
}

void Worker::StopAll() {
    // At process end the system has stopped every other thread, perhaps inside the list's lock.
    if (platform::ProcessIsTerminating()) return;
    std::vector<Worker*> workers;
    {
        WorkerList& registry = Workers();
        std::lock_guard<std::mutex> lock(registry.mutex);
        workers = registry.workers;
    }
    for (Worker* worker : workers) worker->Stop();
}

bool Worker::Start() {
    std::lock_guard<std::mutex> lock(control_->mutex);
    if (control_->thread != nullptr) return true;
    Block* block;
    if (!control_->spare.empty()) {
        block = control_->spare.back();
        control_->spare.pop_back();
    } else {
        block = new Block;
    }
    {
        std::lock_guard<std::mutex> blockLock(block->mutex);
        block->stop = false;
        block->finished = false;
        block->items.clear();
        block->delayed.clear();
    }
    platform::ModuleThread* thread = platform::ModuleThread::Start(&WorkerMain, block);
    if (thread == nullptr) {
        control_->spare.push_back(block);
        return false;
    }
    control_->block = block;
    control_->thread = thread;
    return true;
}

void Worker::Stop() {
    // At process end the system has already stopped the thread, perhaps inside a lock or a
    // condition variable it shares with us: touch nothing of it, nothing will answer.
    if (platform::ProcessIsTerminating()) return;
    Block* block;
    platform::ModuleThread* thread;
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        block = control_->block;
        thread = control_->thread;
        control_->block = nullptr;
        control_->thread = nullptr;
    }
    if (thread == nullptr) return;
    const bool ownThread = block->thread.load() == std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(block->mutex);
        block->stop = true;
        block->wake.notify_all();
    }
    if (ownThread) {
        // A callback that closes its own camera: the thread ends once the callback returned.
        thread->Abandon();
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->abandoned.push_back(block);
        return;
    }
    bool finished;
    bool cannotBegin;
    {
        std::unique_lock<std::mutex> lock(block->mutex);
        // A thread that has not begun yet cannot begin while this one holds the loader lock (an
        // unload's exit handler shutting the SDK down): a new thread's start takes that lock, so
        // a wait could only run out. Given up at once, it finds `stop` set when it begins.
        cannotBegin = !block->finished && block->thread.load() == std::thread::id() && platform::LoaderLockHeldHere();
        finished = !cannotBegin && block->acknowledged.wait_for(lock, std::chrono::milliseconds(kStopWaitMs),
                                                                [block] { return block->finished; });
    }
    if (!finished) {
        // Giving the thread up without waiting keeps a stuck item from hanging the shutdown;
        // the block stays with the thread.
        if (!cannotBegin)
            (void)std::fprintf(stderr, "KvxSim: the frame delivery thread did not stop within %u ms\n", kStopWaitMs);
        thread->Abandon();
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->abandoned.push_back(block);
        return;
    }
    thread->Finish();
    std::lock_guard<std::mutex> lock(control_->mutex);
    control_->spare.push_back(block);
}

bool Worker::Post(std::function<void()> item) { return PostAfter(std::chrono::microseconds(0), std::move(item)); }

bool Worker::PostAfter(std::chrono::microseconds delay, std::function<void()> item) {
    std::lock_guard<std::mutex> lock(control_->mutex);
    Block* block = control_->block;
    if (block == nullptr) return false;
    // Queued under the control lock so that Stop cannot hand the block back in between.
    std::lock_guard<std::mutex> blockLock(block->mutex);
    if (block->stop) return false;
    if (delay.count() <= 0)
        block->items.push_back(std::move(item));
    else
        block->delayed.emplace(Clock::now() + delay, std::move(item));
    block->wake.notify_one();
    return true;
}

bool Worker::OnItsThread() const {
    std::lock_guard<std::mutex> lock(control_->mutex);
    return control_->block != nullptr && control_->block->thread.load() == std::this_thread::get_id();
}

namespace {

// A library unloaded, or a process ending, while a session is still started (a host that started
// the SDK twice and shut it down once): no worker may outlive the code it runs. Under Windows a
// thread holds the library, so this only runs once they are gone or the process ends.
struct StopWorkersAtUnload {
    ~StopWorkersAtUnload() { Worker::StopAll(); }
} g_stopWorkersAtUnload;

}  // namespace

}  // namespace kvxsim
