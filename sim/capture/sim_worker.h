// sim_worker.h - a frame delivery thread of the simulated SDK; each camera has its own.
//
// A camera's worker lives from the first frame work of its acquisition to the camera's close or
// the last KvxShutdown. Work items run one at a time in posting order (delayed ones once they are
// due), outside every simulator lock.
#pragma once

#include <chrono>
#include <functional>
#include "platform/support/support.h"

namespace kvxsim {

class Worker {
public:
    // Never freed: an abandoned thread may still touch its worker.
    static Worker* Create();
    // Stops every worker that runs: the library goes, or the process ends, with a session left.
    static void StopAll();

    // False when no thread could be started. Does nothing while one runs.
    bool Start();
    // Waits (at most kStopWaitMs) for the worker to say it is done, then ends its thread for good
    // (platform::ModuleThread::Finish), also under the Windows loader lock, where KvxShutdown and
    // KvxCameraClose may run: no thread of a camera still runs once it stopped. On the worker's
    // own thread it only tells the thread to stop.
    void Stop();
    // False when no worker runs; the item is then dropped.
    bool Post(std::function<void()> item);
    // The same, run once `delay` has passed. Items that are due run in the order they fell due.
    bool PostAfter(std::chrono::microseconds delay, std::function<void()> item);
    // True on this worker's thread, which must never wait for its own items.
    bool OnItsThread() const;

    static constexpr unsigned kStopWaitMs = 2000;

private:
    Worker() = default;
    struct Control;
    Control* control_ = nullptr;
};

}  // namespace kvxsim
