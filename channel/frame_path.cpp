// frame_path.cpp - the host threads' operations on the frame path.
#include "channel/frame_path.h"

namespace adapter {

// Guards the started-camera set and the channels' queues and counters by taking the frame mutex
// anew in each operation. The lock object is also the proof that queue and counters demand.
// Because the lock ends with each call, two calls in a row are not atomic together. Admitting a
// camera already in the set changes nothing and gives false.
bool FramePath::Admit(KvxHandle_t camera) {
    FrameLock lock(mutex_);
    return started_->insert(camera).second;
}

void FramePath::Refuse(KvxHandle_t camera) {
    FrameLock lock(mutex_);
    started_->erase(camera);
}

bool FramePath::IsAdmitted(KvxHandle_t camera) {
    FrameLock lock(mutex_);
    return started_->count(camera) != 0;
}

size_t FramePath::Waiting(const ChannelEntry& entry) {
    FrameLock lock(mutex_);
    return entry.frameQueue.Size(lock);
}

KvxFrame_t* FramePath::Oldest(const ChannelEntry& entry) {
    FrameLock lock(mutex_);
    return entry.frameQueue.Front(lock);
}

void FramePath::RemoveOldest(ChannelEntry& entry) {
    FrameLock lock(mutex_);
    entry.frameQueue.PopFront(lock);
}

void FramePath::Discard(ChannelEntry& entry) {
    FrameLock lock(mutex_);
    entry.frameQueue.Clear(lock);
}

FrameCounts FramePath::TakeCounts(ChannelEntry& entry) {
    FrameLock lock(mutex_);
    return entry.frameCounters.Take(lock);
}

bool FramePath::Withdraw(ChannelEntry& entry, std::chrono::milliseconds wait) NO_THREAD_SAFETY_ANALYSIS {
    // Unchecked: a bounded wait that ran out goes on without the mutex (see FrameLock).
    FrameLock lock(mutex_, wait);
    // A null handle skips the erase, but the queue and the started flag are still reset.
    if (entry.cameraHandle) started_->erase(entry.cameraHandle);
    entry.frameQueue.Clear(lock);
    // Read before the reset, so a second call gives false.
    const bool started = entry.acquisitionStarted;
    entry.acquisitionStarted = false;
    return started;
}

}  // namespace adapter
