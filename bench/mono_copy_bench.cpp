// mono_copy_bench.cpp - goal mono-copy: GetImage of a 2448 x 2048 Mono8 frame through the host's
// callback against memcpy of the same bytes. Only the call is timed: the frames wait in the
// adapter's queue before the clock runs (held_frames.h), and the SDK's delivery thread is idle
// while it runs. The copy's sources are as many buffers of the frame's size as the adapter holds,
// taken in turn and written by another thread before each round, as the frames are.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "bench/frames.h"
#include "bench/goals.h"
#include "bench/held_frames.h"

namespace {

using Clock = std::chrono::steady_clock;

// The frame records the adapter keeps for a frame of this size, all held at once.
constexpr int kHeldFrames = 8;
const char* const kCameraId = "DEV_MONO8";

const bool kGoal = bench::AddRatioGoal("mono-copy", ">= 0.95", "mono-copy/memcpy", "mono-copy/GetImage");

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The simulator's pattern: byte i of a frame is (its frame ID + i) mod 256.
bool HoldsOneFrame(const std::vector<uint8_t>& image) {
    for (size_t i = 0; i < image.size(); ++i)
        if (image[i] != static_cast<uint8_t>(image[0] + i)) return false;
    return true;
}

void ThroughGetImage(benchmark::State& state) {
    bench::AdapterDoor door({bench::TriggeredMono8Camera(kCameraId, bench::kFrameWidth, bench::kFrameHeight)});
    if (!door.Failure().empty() || !door.Start(0)) {
        state.SkipWithError(("no acquisition: " + door.Failure() + bench::AdapterDoor::LastText()).c_str());
        return;
    }
    bench::HeldFrames held(door, kCameraId);
    std::vector<uint8_t> image(bench::kFramePixels);
    uint32_t status = 0;
    // One round before the clock runs: the image's pages touched, the frames checked.
    bool fetched = held.Refill(kHeldFrames);
    for (int i = 0; fetched && i < kHeldFrames; ++i)
        fetched = door.Fetch(0, image.data(), status) == 0 && status == kImageStatusReady && HoldsOneFrame(image);
    if (!fetched) {
        state.SkipWithError("the held frames did not come, or came wrong");
        return;
    }
    int waiting = 0;
    for (auto _ : state) {
        if (waiting == 0) {
            if (!held.Refill(kHeldFrames)) {
                state.SkipWithError("the held frames did not come");
                break;
            }
            waiting = kHeldFrames;
        }
        const Clock::time_point begin = Clock::now();
        const uint32_t result = door.Fetch(0, image.data(), status);
        const Clock::time_point end = Clock::now();
        state.SetIterationTime(Seconds(end - begin));
        --waiting;
        if (result != 0 || status != kImageStatusReady) {
            state.SkipWithError(("GetImage failed: " + bench::AdapterDoor::LastText()).c_str());
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}

void MemcpyOfTheSameBytes(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> sources(kHeldFrames, std::vector<uint8_t>(bench::kFramePixels));
    std::vector<uint8_t> image(bench::kFramePixels);
    uint64_t frameId = 0;
    // This thread waits as it waits for the held frames, yielding rather than sleeping, so that
    // the writer runs on another core as the delivery thread does.
    auto refill = [&] {
        std::atomic<bool> written{false};
        std::thread writer([&] {
            for (std::vector<uint8_t>& source : sources) {
                const uint64_t id = frameId++;
                for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(id + i);
            }
            written = true;
        });
        while (!written) std::this_thread::yield();
        writer.join();
    };
    refill();
    for (const std::vector<uint8_t>& source : sources) std::memcpy(image.data(), source.data(), image.size());
    int waiting = 0;
    for (auto _ : state) {
        if (waiting == 0) {
            refill();
            waiting = kHeldFrames;
        }
        const uint8_t* source = sources[kHeldFrames - waiting].data();
        const Clock::time_point begin = Clock::now();
        std::memcpy(image.data(), source, image.size());
        benchmark::ClobberMemory();
        const Clock::time_point end = Clock::now();
        state.SetIterationTime(Seconds(end - begin));
        --waiting;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}

}  // namespace

BENCHMARK(MemcpyOfTheSameBytes)->Name("mono-copy/memcpy")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(ThroughGetImage)->Name("mono-copy/GetImage")->Unit(benchmark::kMillisecond)->UseManualTime();
