// eight_cameras_bench.cpp - goal eight-cameras: eight simulated 2048 x 1088 Mono8 cameras in
// free run, with one host thread per channel fetching through the adapter for a few seconds
// (bench/free_run.h). The cameras are paced against what this machine copies (measured first, in
// the same repetition): as many threads copying with memcpy at once as the run has copying
// threads, a delivery thread per camera and a host thread per channel, each from frames beyond
// the caches into frames beyond the caches. Each frame is moved twice, written by its camera's
// thread into a buffer beyond the caches and copied from there into the host's buffer by its host
// thread, so the cameras together make 80 % of that aggregate's bytes a second over two. The
// figure is the frames delivered over the frames produced, counted exactly, with the reasons of
// the frames lost (no buffer queued, the delivery thread late); beside it the bytes a second
// delivered, the aggregate and what one thread copies alone.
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
#include "bench/free_run.h"
#include "bench/goals.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCameras = 8;
constexpr int64_t kWidth = 2048;
constexpr int64_t kHeight = 1088;
constexpr size_t kImageBytes = size_t{kWidth} * kHeight;
constexpr int kCopyingThreads = 2 * kCameras;  // the cameras' delivery threads and the host threads
constexpr int kMovesPerFrame = 2;              // written by the camera, copied by the host
constexpr double kShareOfMemcpy = 0.8;
constexpr auto kLoadTime = std::chrono::milliseconds(2000);
constexpr auto kWarmTime = std::chrono::milliseconds(200);
const char* const kName = "eight-cameras/host-threads";

const bool kGoal =
    bench::AddGoal({"eight-cameras", "1.0",
                    [](const bench::Measurements& m) -> std::optional<double> {
                        const auto it = m.find(kName);
                        if (it == m.end()) return std::nullopt;
                        return it->second.counters.at("delivered/produced");
                    },
                    [](const bench::Measurements& m) -> std::string {
                        const auto it = m.find(kName);
                        if (it == m.end()) return "";
                        const auto& c = it->second.counters;
                        char note[300];
                        std::snprintf(note, sizeof note,
                                      "%.2f GB/s delivered, memcpy of %d threads at once %.2f GB/s, of one thread "
                                      "%.2f GB/s; lost %.3f %% for want of a buffer, %.3f %% late",
                                      c.at("GB/s"), kCopyingThreads, c.at("memcpy GB/s"), c.at("one-thread GB/s"),
                                      100 * c.at("lost no buffer"), 100 * c.at("lost late"));
                        return note;
                    }});

// Bytes a second that `threads` threads copy together, each from frames of this size of its own
// into frames of its own, in turn, all of them at once for about a quarter second: the bytes they
// copied over the time from the common start to the last one's end.
double MemcpyBytesPerSecond(int threads) {
    // Each thread's sources, and its destinations, are more than a last-level cache holds (the
    // 32 MiB this machine reports), as the frames a camera and its host go through are: with 6
    // sources a thread, 16 threads copied twice as fast as with 16, partly from caches. A single
    // destination, written again and again, stays in the caches and leaves the memory to the
    // reads alone: 16 threads then copied 2.5 to 3 times as fast as into destinations in turn,
    // more than a camera writing its frames into buffers beyond the caches can count on.
    constexpr size_t sources = 16;
    std::vector<uint64_t> copied(static_cast<size_t>(threads), 0);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point begin;
    const auto copy = [&](size_t t) {
        std::vector<std::vector<uint8_t>> frames(sources, std::vector<uint8_t>(kImageBytes, 1));
        std::vector<std::vector<uint8_t>> destinations(sources, std::vector<uint8_t>(kImageBytes, 0));
        ++ready;
        while (!go.load()) std::this_thread::yield();
        for (size_t i = 0; Clock::now() - begin < std::chrono::milliseconds(250); ++i) {
            std::memcpy(destinations[i % sources].data(), frames[i % frames.size()].data(), kImageBytes);
            benchmark::ClobberMemory();
            copied[t] += kImageBytes;
        }
    };
    std::vector<std::thread> copiers;
    for (size_t t = 0; t < copied.size(); ++t) copiers.emplace_back(copy, t);
    while (ready.load() < threads) std::this_thread::yield();
    begin = Clock::now();
    go = true;
    for (std::thread& copier : copiers) copier.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    uint64_t total = 0;
    for (const uint64_t bytes : copied) total += bytes;
    return double(total) / seconds;
}

std::string CameraId(int camera) { return "DEV_EIGHT" + std::to_string(camera); }

std::vector<harness::FrameCamera> PacedCameras(double frameRate) {
    std::vector<harness::FrameCamera> cameras(kCameras);
    char rate[64];
    std::snprintf(rate, sizeof rate, "\"frameRate\": %.3f", frameRate);
    for (int i = 0; i < kCameras; ++i) {
        cameras[i].id = CameraId(i);
        cameras[i].width = kWidth;
        cameras[i].height = kHeight;
        cameras[i].trigger = "";  // free run at the rate
        cameras[i].capture = rate;
        cameras[i].leftOpen = false;
    }
    return cameras;
}

void EightPacedCameras(benchmark::State& state) {
    const double oneThreadRate = MemcpyBytesPerSecond(1);
    const double memcpyRate = MemcpyBytesPerSecond(kCopyingThreads);
    const double frameRate = kShareOfMemcpy * memcpyRate / kMovesPerFrame / kCameras / double(kImageBytes);
    bench::AdapterDoor door(PacedCameras(frameRate));
    if (!door.Failure().empty()) {
        state.SkipWithError(door.Failure().c_str());
        return;
    }
    std::vector<std::string> ids;
    for (int i = 0; i < kCameras; ++i) ids.push_back(CameraId(i));
    bench::FreeRunCounts counts;
    {
        // Uncounted: the frame buffers' first writes, where the system maps their pages, slow the
        // cameras' first frames by a period and more.
        bench::FreeRunCounts warm;
        const std::string failure = bench::RunFreeCameras(door, ids, kImageBytes, kWarmTime, warm);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    for (auto _ : state) {
        const std::string failure = bench::RunFreeCameras(door, ids, kImageBytes, kLoadTime, counts);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.counters["delivered/produced"] = counts.produced > 0 ? double(counts.received) / double(counts.produced) : 0;
    state.counters["GB/s"] =
        counts.loadSeconds > 0 ? double(counts.receivedUnderLoad) * double(kImageBytes) / counts.loadSeconds / 1e9 : 0;
    state.counters["memcpy GB/s"] = memcpyRate / 1e9;
    state.counters["one-thread GB/s"] = oneThreadRate / 1e9;
    state.counters["frames/s a camera"] = frameRate;
    const double produced = counts.produced > 0 ? double(counts.produced) : 1;
    state.counters["lost no buffer"] = double(counts.lostNoBuffer) / produced;
    state.counters["lost late"] = double(counts.lostLate) / produced;
}

}  // namespace

// Each repetition is one bounded run.
BENCHMARK(EightPacedCameras)->Name(kName)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
