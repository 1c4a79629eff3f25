// four_cameras_bench.cpp - goal four-cameras: four simulated 1 MP Mono8 cameras running free as
// fast as their buffers come back, for a bounded time, while one host thread per channel polls
// GetImageStatus and fetches with GetImageAttributes and GetImage. The figure is the frames the
// hosts received over the frames the cameras produced; beside it the frame rate reached.
//
// At the end each camera is stopped on its own (through the SDK, as a camera whose acquisition
// ends), every frame still in a callback arrives, and the hosts fetch what waits in the adapter's
// queue before the acquisition is stopped through the host's door: so every produced frame is
// either received or missing, and none is merely still on its way.
//
// Beside it, for reading the frame rate: one thread writing frames of the same size into as many
// buffers in turn, which is what the simulator's one delivery thread does for all four cameras.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/adapter_door.h"
#include "bench/goals.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCameras = 4;
constexpr int64_t kSide = 1024;
constexpr size_t kImageBytes = size_t{kSide} * kSide;
// The frame records the adapter keeps for a frame of this size, on each channel.
constexpr int kBuffersPerCamera = 16;
constexpr auto kLoadTime = std::chrono::milliseconds(250);
const char* const kName = "four-cameras/host-threads";
const char* const kWriterName = "four-cameras/one-thread-writing";

const bool kGoal = bench::AddGoal({"four-cameras", "1.0",
                                   [](const bench::Measurements& m) -> std::optional<double> {
                                       const auto it = m.find(kName);
                                       if (it == m.end()) return std::nullopt;
                                       return it->second.counters.at("received/produced");
                                   },
                                   [](const bench::Measurements& m) -> std::string {
                                       const auto it = m.find(kName);
                                       if (it == m.end()) return "";
                                       const double rate = it->second.counters.at("frames/s");
                                       char note[160];
                                       int length = std::snprintf(note, sizeof note,
                                                                  "%.0f frames/s (%.0f a camera, %.2f GB/s)", rate,
                                                                  rate / kCameras, rate * kImageBytes / 1e9);
                                       const auto writer = m.find(kWriterName);
                                       if (writer != m.end() && writer->second.realTimeNs > 0 && length > 0)
                                           std::snprintf(note + length, sizeof note - length,
                                                         "; one thread writing the frames alone: %.0f frames/s",
                                                         1e9 / writer->second.realTimeNs);
                                       return note;
                                   }});

std::string CameraId(int camera) { return "DEV_FREE" + std::to_string(camera); }

std::vector<harness::FrameCamera> FreeRunningCameras() {
    std::vector<harness::FrameCamera> cameras(kCameras);
    for (int i = 0; i < kCameras; ++i) {
        cameras[i].id = CameraId(i);
        cameras[i].width = kSide;
        cameras[i].height = kSide;
        cameras[i].trigger = "";  // free run; the simulator's rate 0 is as fast as buffers are queued
        cameras[i].leftOpen = false;
    }
    return cameras;
}

// One host thread's channel: polls and fetches until `running` falls.
uint64_t PollAndFetch(bench::AdapterDoor& door, int64_t channel, const std::atomic<bool>& running,
                      std::vector<uint8_t>& image) {
    uint64_t received = 0;
    ImageAttributes attributes = {};
    attributes.layoutLevel = sizeof attributes;
    while (running.load(std::memory_order_relaxed)) {
        if (door.ImageStatus(channel) != kImageStatusReady) {
            std::this_thread::yield();
            continue;
        }
        uint32_t status = 0;
        if (door.Attributes(channel, attributes, status) != 0 || status != kImageStatusReady) continue;
        if (door.Fetch(channel, image.data(), status) == 0 && status == kImageStatusReady) ++received;
    }
    return received;
}

// Waits (at most 5 s) until every frame the camera made has gone through its callback.
bool Settled(const bench::AdapterDoor& door, const std::string& id) {
    const auto until = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        const KvxSimFrameCounters c = door.Simulator().FrameCounters(id.c_str());
        if (c.produced == c.delivered + c.incomplete + c.lost) return true;
        if (Clock::now() > until) return false;
        std::this_thread::yield();
    }
}

void HostThreadPerChannel(benchmark::State& state) {
    bench::AdapterDoor door(FreeRunningCameras());
    if (!door.Failure().empty()) {
        state.SkipWithError(door.Failure().c_str());
        return;
    }
    std::vector<std::vector<uint8_t>> images(kCameras, std::vector<uint8_t>(kImageBytes, 0));
    uint64_t produced = 0, received = 0, receivedUnderLoad = 0;
    double loadSeconds = 0;
    for (auto _ : state) {
        std::vector<uint64_t> before(kCameras);
        for (int i = 0; i < kCameras; ++i) before[i] = door.Simulator().FrameCounters(CameraId(i).c_str()).produced;
        std::atomic<bool> running{true};
        std::vector<uint64_t> fetched(kCameras, 0);
        std::vector<std::thread> hosts;
        for (int i = 0; i < kCameras; ++i) {
            if (!door.Start(i)) {
                state.SkipWithError(("StartAcquisition failed: " + bench::AdapterDoor::LastText()).c_str());
                running = false;
                break;
            }
        }
        const Clock::time_point begin = Clock::now();
        for (int i = 0; i < kCameras; ++i)
            hosts.emplace_back([&, i] { fetched[i] = PollAndFetch(door, i, running, images[i]); });
        std::this_thread::sleep_for(kLoadTime);
        running = false;
        for (std::thread& host : hosts) host.join();
        loadSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
        for (int i = 0; i < kCameras; ++i) {
            const std::string id = CameraId(i);
            receivedUnderLoad += fetched[i];
            if (door.Simulator().RunCameraCommand(id.c_str(), "AcquisitionStop") != 0 || !Settled(door, id)) {
                state.SkipWithError(("camera " + id + " did not stop").c_str());
                return;
            }
            uint32_t status = 0;
            while (door.ImageStatus(i) == kImageStatusReady)
                if (door.Fetch(i, images[i].data(), status) == 0 && status == kImageStatusReady) ++fetched[i];
            door.Stop(i);
            received += fetched[i];
            produced += door.Simulator().FrameCounters(id.c_str()).produced - before[i];
        }
    }
    state.counters["received/produced"] = produced > 0 ? double(received) / double(produced) : 0;
    state.counters["frames/s"] = loadSeconds > 0 ? double(receivedUnderLoad) / loadSeconds : 0;
}

void OneThreadWritingTheFrames(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> buffers(kCameras * kBuffersPerCamera, std::vector<uint8_t>(kImageBytes, 0));
    size_t next = 0;
    for (auto _ : state) {
        std::memset(buffers[next].data(), static_cast<int>(next), kImageBytes);
        benchmark::ClobberMemory();
        next = (next + 1) % buffers.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(OneThreadWritingTheFrames)->Name(kWriterName)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Each repetition is one bounded run.
BENCHMARK(HostThreadPerChannel)->Name(kName)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
