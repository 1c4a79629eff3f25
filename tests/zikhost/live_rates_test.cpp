// The live view's rates come from the camera's clock, however the host happened to fetch frames.
#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
