// per_image_bench.cpp - goal per-image-us: what the adapter itself costs per image, with its log
// off, on a 16 x 16 Mono8 frame: the frame callback on the SDK's delivery thread (timed there by
// the simulator) and the host's GetImageStatus, GetImageAttributes and GetImage (timed here, the
// SDK's re-queueing of the frame inside the last included). The frames wait in the adapter's queue
// before the clock runs (held_frames.h), so no thread hand-over is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "bench/goals.h"
#include "bench/held_frames.h"

namespace {

using Clock = std::chrono::steady_clock;

// The frame records the adapter keeps for a frame of this size, all held at once.
constexpr int kHeldFrames = 16;
constexpr int64_t kSide = 16;
const char* const kCameraId = "DEV_TINY";
const char* const kName = "per-image-us/adapter";

const bool kGoal = bench::AddGoal({"per-image-us", "<= 1",
                                   [](const bench::Measurements& m) -> std::optional<double> {
                                       const auto it = m.find(kName);
                                       if (it == m.end()) return std::nullopt;
                                       return it->second.realTimeNs / 1000;
                                   },
                                   [](const bench::Measurements& m) -> std::string {
                                       const auto it = m.find(kName);
                                       if (it == m.end()) return "";
                                       char note[96];
                                       std::snprintf(note, sizeof note, "frame callback %.3f us, host's calls %.3f us",
                                                     it->second.counters.at("callback_ns") / 1000,
                                                     it->second.counters.at("host_calls_ns") / 1000);
                                       return note;
                                   }});

void AdapterCostPerImage(benchmark::State& state) {
    bench::AdapterDoor door({bench::TriggeredMono8Camera(kCameraId, kSide, kSide)});
    if (!door.Failure().empty() || !door.Start(0)) {
        state.SkipWithError(("no acquisition: " + door.Failure() + bench::AdapterDoor::LastText()).c_str());
        return;
    }
    bench::HeldFrames held(door, kCameraId);
    uint8_t image[kSide * kSide];
    ImageAttributes attributes = {};
    attributes.layoutLevel = sizeof attributes;
    uint32_t status = 0, attributesStatus = 0, imageStatus = 0;
    auto oneImage = [&] {
        status = door.ImageStatus(0);
        const uint32_t described = door.Attributes(0, attributes, attributesStatus);
        const uint32_t fetched = door.Fetch(0, image, imageStatus);
        return described | fetched;
    };
    // One round before the clock runs.
    bool warm = held.Refill(kHeldFrames);
    for (int i = 0; warm && i < kHeldFrames; ++i) warm = oneImage() == 0 && imageStatus == kImageStatusReady;
    if (!warm) {
        state.SkipWithError("the held frames did not come, or came wrong");
        return;
    }
    int waiting = 0;
    double callbackShare = 0, callbackTotal = 0, hostTotal = 0;
    for (auto _ : state) {
        if (waiting == 0) {
            if (!held.Refill(kHeldFrames)) {
                state.SkipWithError("the held frames did not come");
                break;
            }
            callbackShare = double(held.CallbackNanoseconds()) / kHeldFrames;
            waiting = kHeldFrames;
        }
        const Clock::time_point begin = Clock::now();
        const uint32_t result = oneImage();
        const Clock::time_point end = Clock::now();
        const double host = std::chrono::duration<double, std::nano>(end - begin).count();
        state.SetIterationTime((host + callbackShare) * 1e-9);
        hostTotal += host;
        callbackTotal += callbackShare;
        --waiting;
        if (result != 0 || status != kImageStatusReady || attributesStatus != kImageStatusReady ||
            imageStatus != kImageStatusReady || attributes.width != kSide) {
            state.SkipWithError(("an image call failed: " + bench::AdapterDoor::LastText()).c_str());
            break;
        }
    }
    const double images = double(state.iterations());
    state.counters["callback_ns"] = images > 0 ? callbackTotal / images : 0;
    state.counters["host_calls_ns"] = images > 0 ? hostTotal / images : 0;
}

}  // namespace

BENCHMARK(AdapterCostPerImage)->Name(kName)->Unit(benchmark::kMicrosecond)->UseManualTime();
