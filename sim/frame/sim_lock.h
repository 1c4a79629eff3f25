// sim_lock.h - the lock of the simulator's shared state, passable at process end.
//
// Under Windows an ending process first stops every other thread, perhaps inside one of these
// locks (the delivery thread takes them for every frame), and then runs the exit handlers that
// still call the simulator: a lock taken then would never be granted. By then no other thread
// runs, so the lock is passed by instead.
#pragma once

#include <mutex>

#include "platform/platform.h"

namespace kvxsim {

class ExitSafeMutex {
public:
    void lock() {
        if (platform::ProcessIsTerminating()) {
            ++passed_;
            return;
        }
        mutex_.lock();
    }
    void unlock() {
        if (passed_ > 0) {
            --passed_;
            return;
        }
        mutex_.unlock();
    }

private:
    std::mutex mutex_;
    int passed_ = 0;  // changed only once no other thread runs, read with the lock held
};

using ExitSafeLock = std::lock_guard<ExitSafeMutex>;

}  // namespace kvxsim
