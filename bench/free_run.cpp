// free_run.cpp - the host threads of a free-run goal and the exact count at its end.
#include "bench/free_run.h"

#include <atomic>
#include <memory>
#include <thread>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// How long a host thread pauses when its channel has no frame waiting: short beside the time a
// channel's frame records last at these rates (8 records of a few hundred microseconds each),
// long enough that an idle host leaves its core to the cameras' threads. While frames wait it
// does not pause at all.
constexpr auto kEmptyPause = std::chrono::microseconds(100);

// One host thread's channel: polls and fetches until `running` falls, counting in `received`.
void PollAndFetch(AdapterDoor& door, int64_t channel, const std::atomic<bool>& running, std::vector<uint8_t>& image,
                  std::atomic<uint64_t>& received) {
    ImageAttributes attributes = {};
    attributes.layoutLevel = sizeof attributes;
    while (running.load(std::memory_order_relaxed)) {
        if (door.ImageStatus(channel) != kImageStatusReady) {
            std::this_thread::sleep_for(kEmptyPause);
            continue;
        }
        uint32_t status = 0;
        if (door.Attributes(channel, attributes, status) != 0 || status != kImageStatusReady) continue;
        if (door.Fetch(channel, image.data(), status) == 0 && status == kImageStatusReady)
            received.fetch_add(1, std::memory_order_relaxed);
    }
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

// The host threads, one a channel, polling from their construction until End (or destruction).
class Hosts {
public:
    Hosts(AdapterDoor& door, std::vector<std::vector<uint8_t>>& images)
        : received_(new std::atomic<uint64_t>[images.size()]) {
        for (size_t i = 0; i < images.size(); ++i) {
            received_[i] = 0;
            threads_.emplace_back([&door, &images, i, this] {
                PollAndFetch(door, static_cast<int64_t>(i), running_, images[i], received_[i]);
            });
        }
    }
    ~Hosts() { End(); }
    Hosts(const Hosts&) = delete;
    Hosts& operator=(const Hosts&) = delete;

    uint64_t Received(size_t channel) const { return received_[channel].load(); }
    uint64_t Received() const {
        uint64_t sum = 0;
        for (size_t i = 0; i < threads_.size(); ++i) sum += Received(i);
        return sum;
    }
    void End() {
        running_ = false;
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }

private:
    std::atomic<bool> running_{true};
    std::unique_ptr<std::atomic<uint64_t>[]> received_;
    std::vector<std::thread> threads_;
};

}  // namespace

std::string RunFreeCameras(AdapterDoor& door, const std::vector<std::string>& ids, size_t imageBytes,
                           std::chrono::milliseconds loadTime, FreeRunCounts& counts) {
    const size_t cameras = ids.size();
    std::vector<std::vector<uint8_t>> images(cameras, std::vector<uint8_t>(imageBytes, 0));
    std::vector<KvxSimFrameCounters> before(cameras);
    for (size_t i = 0; i < cameras; ++i) before[i] = door.Simulator().FrameCounters(ids[i].c_str());
    // The hosts poll before the first camera starts and go on until the last one stopped: no
    // camera makes a frame while its host is not there yet or not any more.
    Hosts hosts(door, images);
    for (size_t i = 0; i < cameras; ++i)
        if (!door.Start(static_cast<int64_t>(i))) return "StartAcquisition failed: " + AdapterDoor::LastText();
    const Clock::time_point begin = Clock::now();
    const uint64_t receivedBefore = hosts.Received();
    std::this_thread::sleep_for(loadTime);
    counts.receivedUnderLoad += hosts.Received() - receivedBefore;
    counts.loadSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
    for (const std::string& id : ids)
        if (door.Simulator().RunCameraCommand(id.c_str(), "AcquisitionStop") != 0)
            return "camera " + id + " did not stop";
    for (const std::string& id : ids)
        if (!Settled(door, id)) return "camera " + id + " did not settle";
    hosts.End();
    for (size_t i = 0; i < cameras; ++i) {
        const std::string& id = ids[i];
        const auto channel = static_cast<int64_t>(i);
        uint64_t fetched = hosts.Received(i);
        uint32_t status = 0;
        while (door.ImageStatus(channel) == kImageStatusReady)
            if (door.Fetch(channel, images[i].data(), status) == 0 && status == kImageStatusReady) ++fetched;
        door.Stop(channel);
        counts.received += fetched;
        const KvxSimFrameCounters after = door.Simulator().FrameCounters(id.c_str());
        counts.produced += after.produced - before[i].produced;
        counts.lostNoBuffer += after.lostNoBuffer - before[i].lostNoBuffer;
        counts.lostLate += after.lostLate - before[i].lostLate;
    }
    return "";
}

}  // namespace bench
