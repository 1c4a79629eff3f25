// frame_queue.h - the frame path's one lock, and the queue of received frames that it guards.
//
// The SDK's delivery thread stores frames, host threads fetch them. A queue cannot be touched
// without a FrameLock, the proof that the frame mutex is held; clang checks the lock itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/thread_safety.h"
#include "sdk/kvx_api.h"

namespace adapter {

// The block a frame record's first context slot points to: its channel and its place among the
// channel's records.
struct FrameContext {
    int64_t channelID;
    uint32_t bufferID;
};

// Guards the set of started cameras, every channel's frame queue and the frame counters. Taken
// after the API mutex, never before it; never held by a host thread across an SDK call.
class CAPABILITY("mutex") FrameMutex {
public:
    void lock() ACQUIRE() { mutex_.lock(); }
    // Tries again every millisecond until `wait` has passed. Polled rather than a timed mutex's
    // wait: the exit handler is its only user, and the sanitizers know every plain mutex call.
    bool try_lock_for(std::chrono::milliseconds wait) TRY_ACQUIRE(true) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!mutex_.try_lock()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void unlock() RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds the frame mutex for its scope.
class SCOPED_CAPABILITY FrameLock {
public:
    explicit FrameLock(FrameMutex& mutex) ACQUIRE(mutex) : mutex_(&mutex) { mutex.lock(); }
    // For work the exit handler shares, which may run under the loader's lock at unload: a
    // delivery thread that holds the mutex and waits for the loader would hang the unload for
    // good, so the wait is bounded, and the work is not done when it ran out (ask Held). A zero
    // `wait` (or less) waits as long as it takes.
    FrameLock(FrameMutex& mutex, std::chrono::milliseconds wait) ACQUIRE(mutex) NO_THREAD_SAFETY_ANALYSIS
        : mutex_(&mutex) {
        if (wait.count() <= 0)
            mutex.lock();
        else if (!mutex.try_lock_for(wait))
            mutex_ = nullptr;
    }
    // False when a bounded wait ran out and the mutex is not held.
    bool Held() const { return mutex_ != nullptr; }
    ~FrameLock() RELEASE() NO_THREAD_SAFETY_ANALYSIS {
        if (mutex_) mutex_->unlock();
    }
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;

private:
    FrameMutex* mutex_;
};

// What a channel's counters held when they were taken.
struct FrameCounts {
    uint32_t complete = 0;
    uint32_t incomplete = 0;
};

// A channel's frame counters: counted by the delivery thread, read and reset by a stop, each
// only with the frame mutex held.
class FrameCounters {
public:
    void CountComplete(const FrameLock&) { ++counts_.complete; }
    void CountIncomplete(const FrameLock&) { ++counts_.incomplete; }
    // The counts so far, set back to 0.
    FrameCounts Take(const FrameLock&) {
        const FrameCounts taken = counts_;
        counts_ = FrameCounts{};
        return taken;
    }

private:
    FrameCounts counts_;
};

// A channel's received frames, oldest first. The records belong to the channel's frame list;
// the queue only points at them.
class FrameQueue {
public:
    void Append(const FrameLock&, KvxFrame_t* frame) { frames_.push_back(frame); }
    size_t Size(const FrameLock&) const { return frames_.size(); }
    // The oldest frame, null when the queue is empty.
    KvxFrame_t* Front(const FrameLock&) const { return frames_.empty() ? nullptr : frames_.front(); }
    void PopFront(const FrameLock&) {
        if (!frames_.empty()) frames_.pop_front();
    }
    // Empties the queue and gives its storage back.
    void Clear(const FrameLock&) { std::deque<KvxFrame_t*>().swap(frames_); }

private:
    std::deque<KvxFrame_t*> frames_;
};

}  // namespace adapter
