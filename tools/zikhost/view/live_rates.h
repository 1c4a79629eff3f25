// live_rates.h - the live view's frame rate, bandwidth and time between frames, over the last
// second or so, from the same statistics the summary uses.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "tools/zikhost/acquisition/stream_statistics.h"

namespace zikhost {

class LiveRates {
public:
    using Clock = StreamStatistics::Clock;

    explicit LiveRates(Clock::time_point begin) : window_(begin), lastFrame_(begin) {}
    void Add(size_t bytes, uint64_t timestamp, Clock::time_point now);
    // The acquisition starts again: the gap in the timestamps over the stop is no loss.
    void Restarted();

    struct Figures {
        int64_t frames = 0;  // since the start
        double framesPerSecond = 0;
        double megabytesPerSecond = 0;
        StreamStatistics::Spacing spacing;  // within the window
        // Seconds since the last frame came (or since the start); the frames the camera made
        // between the ones that came, from their timestamps (-1: they do not tell it).
        double secondsWithoutFrame = 0;
        int64_t lost = -1;
    };
    // The figures of the last whole window (of at least a second); a window without frames for
    // two seconds counts as one with none.
    Figures Latest(Clock::time_point now);

private:
    void RollIfDue(Clock::time_point now);
    void CountGap(uint64_t gap);

    std::mutex mutex_;  // guards everything below
    StreamStatistics window_;
    int64_t frames_ = 0;
    Figures published_;
    Clock::time_point lastFrame_;
    // The timestamps' gaps of the whole run (within each start), the shortest, and the frames they
    // passed over at that period.
    bool havePrevious_ = false;
    uint64_t previous_ = 0, shortest_ = 0;
    std::vector<uint64_t> gaps_;
    int64_t missed_ = 0;
    bool timestamped_ = false;
};

}  // namespace zikhost
