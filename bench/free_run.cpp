// free_run.cpp - the host threads of a free-run goal and the exact count at its end.
#include "bench/free_run.h"

#include <atomic>
#include <thread>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// One host thread's channel: polls and fetches until `running` falls.
uint64_t PollAndFetch(AdapterDoor& door, int64_t channel, const std::atomic<bool>& running,
                      std::vector<uint8_t>& image) {
    // Only this thread writes the count, and the caller reads it after the join.
    uint64_t received = 0;
    ImageAttributes attributes = {};
    attributes.layoutLevel = sizeof attributes;
    // Relaxed order is enough because the flag only ends the loop; the join is what makes the
    // image and the count visible to the caller.
    while (running.load(std::memory_order_relaxed)) {
        if (door.ImageStatus(channel) != kImageStatusReady) {
            std::this_thread::yield();
            continue;
        }
        uint32_t status = 0;
        // A failed call, or one that finds no ready frame, goes back to polling without counting
        // anything.
        if (door.Attributes(channel, attributes, status) != 0 || status != kImageStatusReady) continue;
        if (door.Fetch(channel, image.data(), status) == 0 && status == kImageStatusReady) ++received;
    }
    return received;
}

// Waits (at most 5 s) until every frame the camera made has gone through its callback.
bool Settled(const AdapterDoor& door, const std::string& id) {
    // The counters are read before the deadline is tested, so a camera that has already settled
    // passes at once. With 100 produced, 98 delivered, 1 incomplete and 1 lost, the sums match and
    // the wait ends.
    const auto until = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        const KvxSimFrameCounters c = door.Simulator().FrameCounters(id.c_str());
        if (c.produced == c.delivered + c.incomplete + c.lost) return true;
        if (Clock::now() > until) return false;
        std::this_thread::yield();
    }
}

}  // namespace

// Position i in `ids` must name the camera behind channel i. Results are added to `counts`, not
// reset, so repeated calls accumulate.
std::string RunFreeCameras(AdapterDoor& door, const std::vector<std::string>& ids, size_t imageBytes,
                           std::chrono::milliseconds loadTime, FreeRunCounts& counts) {
    const size_t cameras = ids.size();
    std::vector<std::vector<uint8_t>> images(cameras, std::vector<uint8_t>(imageBytes, 0));
    std::vector<uint64_t> before(cameras);
    // The simulator's counter is not assumed to start at zero: 1000 here and 1250 at the end count
    // as 250 produced. It is read before any start so that no early frame is missed.
    for (size_t i = 0; i < cameras; ++i) before[i] = door.Simulator().FrameCounters(ids[i].c_str()).produced;
    for (size_t i = 0; i < cameras; ++i)
        if (!door.Start(static_cast<int64_t>(i))) return "StartAcquisition failed: " + AdapterDoor::LastText();
    std::atomic<bool> running{true};
    // Sized before the threads start, so each one writes its own element without a lock and
    // nothing reallocates.
    std::vector<uint64_t> fetched(cameras, 0);
    std::vector<std::thread> hosts;
    const Clock::time_point begin = Clock::now();
    for (size_t i = 0; i < cameras; ++i)
        hosts.emplace_back([&, i] { fetched[i] = PollAndFetch(door, static_cast<int64_t>(i), running, images[i]); });
    std::this_thread::sleep_for(loadTime);
    running = false;
    for (std::thread& host : hosts) host.join();
    // Taken after the joins, so the time covers the last fetches that `fetched` includes.
    counts.loadSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
    for (size_t i = 0; i < cameras; ++i) {
        const std::string& id = ids[i];
        const auto channel = static_cast<int64_t>(i);
        counts.receivedUnderLoad += fetched[i];
        // The order matters: stop the camera, let its callbacks finish, then drain. Draining
        // earlier could miss a frame still on its way.
        if (door.Simulator().RunCameraCommand(id.c_str(), "AcquisitionStop") != 0 || !Settled(door, id))
            return "camera " + id + " did not stop";
        uint32_t status = 0;
        // The host threads have ended, so this thread alone fetches the rest; these frames count
        // as received but not as received under load.
        while (door.ImageStatus(channel) == kImageStatusReady)
            if (door.Fetch(channel, images[i].data(), status) == 0 && status == kImageStatusReady) ++fetched[i];
        door.Stop(channel);
        counts.received += fetched[i];
        counts.produced += door.Simulator().FrameCounters(id.c_str()).produced - before[i];
    }
    return "";
}

}  // namespace bench
