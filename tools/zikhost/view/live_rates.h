// live_rates.h - the live view's frame rate, bandwidth and time between frames, over the last
// second or so, from the same statistics the summary uses.
#pragma once

#include <cstdint>
#include <mutex>

#include "tools/zikhost/acquisition/stream_statistics.h"

namespace zikhost {

class LiveRates {
public:
    using Clock = StreamStatistics::Clock;

    explicit LiveRates(Clock::time_point begin) : window_(begin) {}
    void Add(size_t bytes, uint64_t timestamp, Clock::time_point now);

    struct Figures {
        int64_t frames = 0;  // since the start
        double framesPerSecond = 0;
        double megabytesPerSecond = 0;
        StreamStatistics::Spacing spacing;  // within the window
    };
    // The figures of the last whole window (of at least a second); a window without frames for
    // two seconds counts as one with none.
    Figures Latest(Clock::time_point now);

private:
    void RollIfDue(Clock::time_point now);

    std::mutex mutex_;  // guards everything below
    StreamStatistics window_;
    int64_t frames_ = 0;
    Figures published_;
};

}  // namespace zikhost
