// sim_worker.h - the frame delivery thread of the simulated SDK.
//
// It lives from the first successful KvxStartup to the last KvxShutdown. Work items run one at a
// time in posting order (delayed ones once they are due), outside every simulator lock.
#pragma once

#include <chrono>
#include <functional>
#include "platform/support.h"

namespace kvxsim {

class Worker {
public:
    static Worker& Get();

    // False when no thread could be started. Does nothing while one runs.
    bool Start();
    // Waits (at most kStopWaitMs) for the worker to say it is done, then ends its thread for good
    // (platform::ModuleThread::Finish), also under the Windows loader lock, where KvxShutdown may
    // run: no thread of a session still runs once the session ended.
    void Stop();
    // False when no worker runs; the item is then dropped.
    bool Post(std::function<void()> item);
    // The same, run once `delay` has passed. Items that are due run in the order they fell due.
    bool PostAfter(std::chrono::microseconds delay, std::function<void()> item);
    // True on the worker thread itself, which must never wait for its own items.
    static bool OnWorkerThread();

    static constexpr unsigned kStopWaitMs = 2000;

private:
    Worker() = default;
    struct Control;
    Control* control_ = nullptr;
};

}  // namespace kvxsim
