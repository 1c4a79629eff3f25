// live_rates.cpp - rates over a rolling window of about a second.
#include "tools/zikhost/view/live_rates.h"

namespace zikhost {

namespace {

constexpr double kWindowSeconds = 1.0;
constexpr double kStaleSeconds = 2.0;  // no frame for this long: the rate is 0

}  // namespace

void LiveRates::Add(size_t bytes, uint64_t timestamp, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_.Add(bytes, timestamp, now);
    ++frames_;
    RollIfDue(now);
}

LiveRates::Figures LiveRates::Latest(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (window_.SecondsUntil(now) >= kStaleSeconds) RollIfDue(now);
    Figures figures = published_;
    figures.frames = frames_;
    return figures;
}

void LiveRates::RollIfDue(Clock::time_point now) {
    const double seconds = window_.SecondsUntil(now);
    if (seconds < kWindowSeconds) return;
    // The camera's clock where its frames carry one: the rate the camera runs at, not the
    // moments a busy host happened to fetch its frames.
    const double cameraRate = window_.CameraFramesPerSecond();
    if (cameraRate > 0) {
        published_.framesPerSecond = cameraRate;
        published_.megabytesPerSecond =
            static_cast<double>(window_.Bytes()) / static_cast<double>(window_.Frames()) * cameraRate / 1e6;
    } else {
        published_.framesPerSecond = static_cast<double>(window_.Frames()) / seconds;
        published_.megabytesPerSecond = static_cast<double>(window_.Bytes()) / 1e6 / seconds;
    }
    published_.spacing = window_.BetweenFrames();
    window_ = StreamStatistics(now);
}

}  // namespace zikhost
