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
    lastFrame_ = now;
    if (timestamp != 0) timestamped_ = true;
    if (havePrevious_ && timestamp > previous_) CountGap(timestamp - previous_);
    havePrevious_ = true;
    previous_ = timestamp;
    RollIfDue(now);
}

void LiveRates::Restarted() {
    std::lock_guard<std::mutex> lock(mutex_);
    havePrevious_ = false;
}

void LiveRates::CountGap(uint64_t gap) {
    const auto passedOver = [](uint64_t g, uint64_t period) {
        const uint64_t periods = (g + period / 2) / period;
        return periods > 1 ? static_cast<int64_t>(periods - 1) : 0;
    };
    gaps_.push_back(gap);
    if (shortest_ == 0 || gap < shortest_) {
        shortest_ = gap;
        missed_ = 0;
        for (const uint64_t g : gaps_) missed_ += passedOver(g, shortest_);
    } else {
        missed_ += passedOver(gap, shortest_);
    }
}

LiveRates::Figures LiveRates::Latest(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (window_.SecondsUntil(now) >= kStaleSeconds) RollIfDue(now);
    Figures figures = published_;
    figures.frames = frames_;
    figures.secondsWithoutFrame = std::chrono::duration<double>(now - lastFrame_).count();
    figures.lost = timestamped_ && shortest_ > 0 ? missed_ : -1;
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
