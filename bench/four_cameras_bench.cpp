// four_cameras_bench.cpp - goal four-cameras: four simulated 1 MP Mono8 cameras running free as
// fast as their buffers come back, for a bounded time, while one host thread per channel polls
// GetImageStatus and fetches with GetImageAttributes and GetImage (bench/free_run.h). The figure
// is the frames the hosts received over the frames the cameras produced; beside it the frame rate
// reached.
//
// Beside it, for reading the frame rate: one thread writing frames of the same size into as many
// buffers in turn, which is what each camera's delivery thread does for its own frames.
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

constexpr int kCameras = 4;
constexpr int64_t kSide = 1024;
constexpr size_t kImageBytes = size_t{kSide} * kSide;
// The frame records the adapter keeps for a frame of this size, on each channel.
constexpr int kBuffersPerCamera = 16;
constexpr auto kLoadTime = std::chrono::milliseconds(250);
const char* const kName = "four-cameras/host-threads";
const char* const kWriterName = "four-cameras/one-thread-writing";

const bool kGoal = bench::AddGoal(
    {"four-cameras", "1.0",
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
         int length = std::snprintf(note, sizeof note, "%.0f frames/s (%.0f a camera, %.2f GB/s)", rate,
                                    rate / kCameras, rate * kImageBytes / 1e9);
         const auto writer = m.find(kWriterName);
         if (writer != m.end() && writer->second.realTimeNs > 0 && length > 0)
             std::snprintf(note + length, sizeof note - length, "; one thread writing the frames alone: %.0f frames/s",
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
        cameras[i].trigger = "";  // free run, as fast as buffers are queued (the harness's timing)
        cameras[i].leftOpen = false;
    }
    return cameras;
}

std::vector<std::string> CameraIds() {
    std::vector<std::string> ids;
    for (int i = 0; i < kCameras; ++i) ids.push_back(CameraId(i));
    return ids;
}

void HostThreadPerChannel(benchmark::State& state) {
    bench::AdapterDoor door(FreeRunningCameras());
    if (!door.Failure().empty()) {
        state.SkipWithError(door.Failure().c_str());
        return;
    }
    bench::FreeRunCounts counts;
    for (auto _ : state) {
        const std::string failure = bench::RunFreeCameras(door, CameraIds(), kImageBytes, kLoadTime, counts);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.counters["received/produced"] = counts.produced > 0 ? double(counts.received) / double(counts.produced) : 0;
    state.counters["frames/s"] = counts.loadSeconds > 0 ? double(counts.receivedUnderLoad) / counts.loadSeconds : 0;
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
