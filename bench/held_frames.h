// held_frames.h - frames held ready in the adapter's queue, so that a timed loop measures only the
// host's calls.
//
// The camera's FrameStart trigger is a hardware line. Between timed rounds the host fires one edge
// per frame it wants and waits until every one of them went through the frame callback; the SDK's
// delivery thread then has nothing to do while the clock runs, since a frame given back is not
// filled again before the next edge.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "bench/adapter_door.h"

namespace bench {

constexpr const char* kTriggerLine = "Line1";

// A Mono8 camera triggered on kTriggerLine.
inline harness::FrameCamera TriggeredMono8Camera(const char* id, int64_t width, int64_t height) {
    harness::FrameCamera camera;
    camera.id = id;
    camera.width = width;
    camera.height = height;
    camera.trigger = kTriggerLine;
    camera.leftOpen = false;
    return camera;
}

class HeldFrames {
public:
    HeldFrames(const AdapterDoor& door, std::string cameraId) : door_(door), cameraId_(std::move(cameraId)) {}

    // Fires `count` edges and waits (at most 10 s) until their frames are in the adapter's queue.
    // False when they did not all come. The callbacks' time on the delivery thread is added up.
    bool Refill(int count) {
        const KvxSimFrameCounters before = door_.Simulator().FrameCounters(cameraId_.c_str());
        for (int i = 0; i < count; ++i)
            if (door_.Simulator().FireLineEdge(cameraId_.c_str(), kTriggerLine) != 1) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const KvxSimFrameCounters now = door_.Simulator().FrameCounters(cameraId_.c_str());
            if (now.delivered >= before.delivered + count) {
                callbackNanoseconds_ = now.callbackNanoseconds - before.callbackNanoseconds;
                return now.incomplete == before.incomplete && now.lost == before.lost;
            }
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
    }

    // What the frame callbacks of the last refill took on the delivery thread, in nanoseconds.
    uint64_t CallbackNanoseconds() const { return callbackNanoseconds_; }

private:
    const AdapterDoor& door_;
    std::string cameraId_;
    uint64_t callbackNanoseconds_ = 0;
};

}  // namespace bench
