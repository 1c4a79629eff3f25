// The live view's rates come from the camera's clock, however the host happened to fetch frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tools/zikhost/view/live_rates.h"

namespace {

using Clock = zikhost::LiveRates::Clock;

TEST(LiveRates, TheRateIsTheCamerasEvenWhenTheHostStalled) {
    struct Row {
        const char* host;
        double stallMs;  // the host fetches nothing for this long after frame 27, then catches up
    };
    for (const Row& row : {Row{"fetching each frame as it comes", 0}, Row{"stalling 300 ms", 300}}) {
        const Clock::time_point begin = Clock::now();
        zikhost::LiveRates rates(begin);
        const double periodMs = 1000.0 / 30;
        const double stallEndMs = 27 * periodMs + row.stallMs;
        // 40 frames of 1000 bytes, 33.333 ms apart by the camera's clock.
        for (int i = 0; i < 40; ++i) {
            const uint64_t timestamp = 0xFFFF0000ull + static_cast<uint64_t>(i) * 33333333ull;
            const double fetchedMs = i < 27 ? i * periodMs : std::max(i * periodMs, stallEndMs);
            rates.Add(1000, timestamp, begin + std::chrono::microseconds(static_cast<int64_t>(fetchedMs * 1000)));
        }
        const zikhost::LiveRates::Figures figures = rates.Latest(begin + std::chrono::milliseconds(1400));
        EXPECT_NEAR(figures.framesPerSecond, 30.0, 0.01) << row.host;
        EXPECT_NEAR(figures.megabytesPerSecond, 0.030, 0.0001) << row.host;
    }
}

// Frames a camera made that never came: gaps of whole periods in the timestamps, over the whole
// view (not only the window), but not the pause of a stop; once frames stop, the rate is 0.
TEST(LiveRates, LostFramesAreTheGapsInTheTimestampsAndTheRateFallsToZeroWhenFramesStop) {
    const Clock::time_point begin = Clock::now();
    zikhost::LiveRates rates(begin);
    const uint64_t period = 10000000;  // 10 ms
    // Frames 0..9, then 12 and 13 (2 lost), then 17 (3 lost); a stop, and frames from 1000 on.
    const int made[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 17};
    int arrived = 0;
    for (const int n : made) rates.Add(100, n * period, begin + std::chrono::milliseconds(10 * arrived++));
    rates.Restarted();
    for (int n = 1000; n < 1005; ++n) rates.Add(100, n * period, begin + std::chrono::milliseconds(10 * arrived++));
    const Clock::time_point last = begin + std::chrono::milliseconds(10 * (arrived - 1));
    zikhost::LiveRates::Figures figures = rates.Latest(last + std::chrono::milliseconds(1100));
    EXPECT_EQ(figures.frames, 18);
    EXPECT_EQ(figures.lost, 5);
    EXPECT_NEAR(figures.secondsWithoutFrame, 1.1, 1e-6);
    // Asked once a second, as the page asks.
    for (int second = 2; second <= 5; ++second) figures = rates.Latest(last + std::chrono::seconds(second));
    EXPECT_EQ(figures.framesPerSecond, 0.0);
    EXPECT_EQ(figures.megabytesPerSecond, 0.0);
    EXPECT_NEAR(figures.secondsWithoutFrame, 5.0, 1e-6);
    EXPECT_EQ(figures.lost, 5);

    // Frames without timestamps tell no loss.
    zikhost::LiveRates untimed(begin);
    for (int i = 0; i < 5; ++i) untimed.Add(100, 0, begin + std::chrono::milliseconds(10 * i));
    EXPECT_EQ(untimed.Latest(begin + std::chrono::seconds(1)).lost, -1);
}

// The summary's spacing and lost frames, from the frames' timestamps.
TEST(StreamStatistics, SpacingAndLostFramesFromTheTimestamps) {
    struct Row {
        const char* what;
        std::vector<uint64_t> timestampsMs;
        double medianMs;  // -1: not known
        int64_t lost;
    };
    const Row rows[] = {
        {"an even number of gaps: the mean of the middle two", {0, 10, 30, 60, 100}, 25, 1 + 2 + 3},
        {"an odd number of gaps", {0, 10, 30, 60}, 20, 1 + 2},
        {"whole periods missing", {0, 10, 20, 50, 60, 100}, 10, 2 + 3},
        {"a gap of 1.4 periods is jitter, not a lost frame", {0, 10, 24, 34}, 10, 0},
        {"no timestamps", {0, 0, 0}, -1, -1},
        {"one frame", {5}, -1, -1},
    };
    const zikhost::StreamStatistics::Clock::time_point begin{};
    for (const Row& row : rows) {
        zikhost::StreamStatistics statistics(begin);
        for (const uint64_t ms : row.timestampsMs) statistics.Add(1, ms * 1000000, begin);
        const zikhost::StreamStatistics::Spacing spacing = statistics.BetweenFrames();
        EXPECT_EQ(spacing.known, row.medianMs >= 0) << row.what;
        if (spacing.known) {
            EXPECT_DOUBLE_EQ(spacing.medianMs, row.medianMs) << row.what;
        }
        EXPECT_EQ(statistics.MissedByTimestamps(), row.lost) << row.what;
    }
}

}  // namespace
