// plane_split_bench.cpp - goal plane-split: the RGB8 frame into three planes, ours against
// cv::split, both writing the layout the host receives (one buffer, red, green and blue plane one
// after another). A plain copy of the same bytes shows what memory allows; the portable path what
// the shuffles gain.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>

#include <opencv2/core.hpp>

#include "bench/frames.h"
#include "bench/goals.h"
#include "channel/plane_split.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

const bool kGoal = bench::AddRatioGoal("plane-split", ">= 1.0", "plane-split/cv::split", "plane-split/SplitRgbPlanes");

const std::vector<uint8_t>& Frame() {
    static const std::vector<uint8_t> frame = bench::RandomBytes(bench::kFramePixels * 3, 1);
    return frame;
}

// OpenCV splits into three headers over one buffer of the host's layout.
void SplitWithOpenCv(std::vector<uint8_t>& planes) {
    const cv::Mat rgb(bench::kFrameHeight, bench::kFrameWidth, CV_8UC3, const_cast<uint8_t*>(Frame().data()));
    cv::Mat views[3];
    for (int p = 0; p < 3; ++p) {
        views[p] = cv::Mat(bench::kFrameHeight, bench::kFrameWidth, CV_8UC1, planes.data() + p * bench::kFramePixels);
    }
    cv::split(rgb, views);
}

// Runs `split` once before the clock (the output's pages touched, the code warm), then timed.
template <typename Split>
void Measure(benchmark::State& state, Split&& split) {
    std::vector<uint8_t> planes(Frame().size());
    split(planes);
    for (auto _ : state) {
        split(planes);
        benchmark::DoNotOptimize(planes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Frame().size()));
}

// `path` empty: SplitRgbPlanes as the adapter calls it, on the fastest path there is.
void Ours(benchmark::State& state, std::optional<PlaneSplitPath> path) {
    if (path && !PlaneSplitPathAvailable(*path)) {
        state.SkipWithError("not on this processor");
        return;
    }
    auto split = [&](std::vector<uint8_t>& planes) {
        if (path) {
            SplitRgbPlanesWith(*path, Frame().data(), bench::kFramePixels, planes.data());
        } else {
            SplitRgbPlanes(Frame().data(), bench::kFramePixels, planes.data());
        }
    };
    // Checked once per path against OpenCV, so that no figure is taken from a wrong split.
    std::vector<uint8_t> ours(Frame().size()), theirs(Frame().size());
    split(ours);
    SplitWithOpenCv(theirs);
    if (ours != theirs) {
        state.SkipWithError("the planes differ from OpenCV's");
        return;
    }
    Measure(state, split);
}

void OpenCvSplit(benchmark::State& state) { Measure(state, SplitWithOpenCv); }

void CopyOfTheSameBytes(benchmark::State& state) {
    Measure(state, [](std::vector<uint8_t>& copy) { std::memcpy(copy.data(), Frame().data(), copy.size()); });
}

}  // namespace

BENCHMARK(OpenCvSplit)->Name("plane-split/cv::split")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ours, fastest, std::nullopt)
    ->Name("plane-split/SplitRgbPlanes")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Ours, avx2, PlaneSplitPath::Avx2)
    ->Name("plane-split/avx2")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Ours, ssse3, PlaneSplitPath::Ssse3)
    ->Name("plane-split/ssse3")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Ours, portable, PlaneSplitPath::Portable)
    ->Name("plane-split/portable")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CopyOfTheSameBytes)->Name("plane-split/memcpy")->Unit(benchmark::kMillisecond)->UseRealTime();
