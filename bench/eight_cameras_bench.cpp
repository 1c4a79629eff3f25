// eight_cameras_bench.cpp - goal eight-cameras: eight simulated 2048 x 1088 Mono8 cameras in
// free run, paced so that together they make 80 % of the bytes a second one thread copies with
// memcpy on this machine (measured first, in the same run), with one host thread per channel
// fetching through the adapter for a few seconds (bench/free_run.h). The figure is the frames
// delivered over the frames produced, counted exactly; beside it the bytes a second delivered and
// the memcpy baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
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
constexpr double kShareOfMemcpy = 0.8;
constexpr auto kLoadTime = std::chrono::milliseconds(2000);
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
                        char note[160];
                        std::snprintf(note, sizeof note, "%.2f GB/s delivered, memcpy of one thread %.2f GB/s",
                                      it->second.counters.at("GB/s"), it->second.counters.at("memcpy GB/s"));
                        return note;
                    }});

// Bytes a second one thread copies from frame to frame of this size (about a quarter second).
double MemcpyBytesPerSecond() {
    std::vector<std::vector<uint8_t>> frames(16, std::vector<uint8_t>(kImageBytes, 1));
    std::vector<uint8_t> destination(kImageBytes);
    uint64_t copied = 0;
    const Clock::time_point begin = Clock::now();
    for (size_t i = 0; Clock::now() - begin < std::chrono::milliseconds(250); ++i) {
        std::memcpy(destination.data(), frames[i % frames.size()].data(), kImageBytes);
        benchmark::ClobberMemory();
        copied += kImageBytes;
    }
    return double(copied) / std::chrono::duration<double>(Clock::now() - begin).count();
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
    const double memcpyRate = MemcpyBytesPerSecond();
    const double frameRate = kShareOfMemcpy * memcpyRate / kCameras / double(kImageBytes);
    bench::AdapterDoor door(PacedCameras(frameRate));
    if (!door.Failure().empty()) {
        state.SkipWithError(door.Failure().c_str());
        return;
    }
    std::vector<std::string> ids;
    for (int i = 0; i < kCameras; ++i) ids.push_back(CameraId(i));
    bench::FreeRunCounts counts;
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
    state.counters["frames/s a camera"] = frameRate;
}

}  // namespace

// Each repetition is one bounded run.
BENCHMARK(EightPacedCameras)->Name(kName)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
