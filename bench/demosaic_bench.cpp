// demosaic_bench.cpp - goal demosaic: BayerRG8 into RGB8 through the transform library's entry
// points, as the adapter converts a frame, against cv::cvtColor with the matching Bayer code. The
// library's portable path shows what its vector path gains.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/frames.h"
#include "bench/goals.h"
#include "platform/support/support.h"
#include "sdk/kvx_image_transform.h"
#include "transform/demosaic.h"

namespace {

constexpr uint32_t kBayerRG8 = 0x01080009;
// OpenCV names its Bayer codes from the second row's second pixel on: BayerRG is its BayerBG.
constexpr int kOpenCvCode = cv::COLOR_BayerBG2RGB;

const bool kGoal = bench::AddRatioGoal("demosaic", ">= 1.0", "demosaic/cv::cvtColor", "demosaic/KvxImageTransform");

const std::vector<uint8_t>& Mosaic() {
    static const std::vector<uint8_t> mosaic = bench::RandomBytes(bench::kFramePixels, 2);
    return mosaic;
}

cv::Mat OpenCvMosaic() {
    return cv::Mat(bench::kFrameHeight, bench::kFrameWidth, CV_8UC1, const_cast<uint8_t*>(Mosaic().data()));
}

// The library a home without the simulator ships, beside the benchmark program's folder.
struct TransformLibrary {
    TransformLibrary() {
        const std::string path =
            platform::ExecutableDirectory() + "/../transform-home/bin/" + platform::kTransformLibraryFile;
        module = platform::LoadLibraryPlain(path.c_str());
        if (module == nullptr) return;
        describe = reinterpret_cast<KvxSetImageInfoFromPixelFormat_t>(
            platform::FindSymbol(module, "KvxSetImageInfoFromPixelFormat"));
        transform = reinterpret_cast<KvxImageTransform_t>(platform::FindSymbol(module, "KvxImageTransform"));
    }
    ~TransformLibrary() {
        if (module != nullptr) platform::FreeLibraryModule(module);
    }
    bool Loaded() const { return describe != nullptr && transform != nullptr; }

    platform::ModuleHandle module = nullptr;
    KvxSetImageInfoFromPixelFormat_t describe = nullptr;
    KvxImageTransform_t transform = nullptr;
};

// Our result against OpenCV's inside the outermost rows and columns, which OpenCV fills its own way.
bool AgreesWithOpenCv(const std::vector<uint8_t>& rgb) {
    cv::Mat reference;
    cv::cvtColor(OpenCvMosaic(), reference, kOpenCvCode);
    for (uint32_t y = 1; y + 1 < bench::kFrameHeight; ++y) {
        const uint8_t* theirs = reference.ptr<uint8_t>(static_cast<int>(y));
        const uint8_t* ours = rgb.data() + size_t{y} * bench::kFrameWidth * 3;
        for (uint32_t i = 3; i + 3 < bench::kFrameWidth * 3; ++i) {
            if (std::abs(theirs[i] - ours[i]) > 1) return false;
        }
    }
    return true;
}

void OpenCvCvtColor(benchmark::State& state) {
    const cv::Mat mosaic = OpenCvMosaic();
    cv::Mat rgb;
    // Once before the clock runs, as for ours: the output's pages are touched outside it.
    cv::cvtColor(mosaic, rgb, kOpenCvCode);
    for (auto _ : state) {
        cv::cvtColor(mosaic, rgb, kOpenCvCode);
        benchmark::DoNotOptimize(rgb.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bench::kFramePixels));
}

// Per frame as the adapter does it: describe the source, convert into the prepared RGB8 image.
void LibraryEntryPoints(benchmark::State& state) {
    TransformLibrary library;
    if (!library.Loaded()) {
        state.SkipWithError("the transform library did not load");
        return;
    }
    std::vector<uint8_t> rgb(bench::kFramePixels * 3);
    KvxImage destination{kKvxImageSize, 0, rgb.data(), {}};
    KvxImage source{kKvxImageSize, 0, const_cast<uint8_t*>(Mosaic().data()), {}};
    auto convert = [&] {
        source.info = KvxImageInfo{};
        return library.describe(kBayerRG8, bench::kFrameWidth, bench::kFrameHeight, &source) == KvxErrorSuccess &&
               library.transform(&source, &destination, nullptr, 0) == KvxErrorSuccess;
    };
    if (library.describe(kKvxPixelFormatRgb8, bench::kFrameWidth, bench::kFrameHeight, &destination) != 0 ||
        !convert() || !AgreesWithOpenCv(rgb)) {
        state.SkipWithError("the conversion failed or differs from OpenCV's");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bench::kFramePixels));
}

void PortablePath(benchmark::State& state) {
    std::vector<uint8_t> rgb(bench::kFramePixels * 3);
    for (auto _ : state) {
        kvxtransform::DemosaicBayer8(kvxtransform::Layout::BayerRG, Mosaic().data(), bench::kFrameWidth,
                                     bench::kFrameWidth, bench::kFrameHeight, rgb.data(),
                                     kvxtransform::VectorPath::Portable);
        benchmark::DoNotOptimize(rgb.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bench::kFramePixels));
}

}  // namespace

BENCHMARK(OpenCvCvtColor)->Name("demosaic/cv::cvtColor")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibraryEntryPoints)->Name("demosaic/KvxImageTransform")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PortablePath)->Name("demosaic/portable")->Unit(benchmark::kMillisecond)->UseRealTime();
