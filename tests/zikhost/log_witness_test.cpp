// The frames zikhost says were lost, counted from the adapter's log entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zikhost/host/log_witness.h"

namespace {

std::string Stored(uint64_t frameId) {
    return "FrameReceivedCallback: Frame stored in FIFO. channelID=0, BufferID=1, FrameID=" + std::to_string(frameId) +
           ", Frame timestamp=0";
}

std::string Stop(uint32_t received, uint32_t complete, uint32_t incomplete) {
    return "StopAcquisition. channelID=0 FramesReceived=" + std::to_string(received) +
           " (Complete=" + std::to_string(complete) + ", Incomplete=" + std::to_string(incomplete) + ")";
}

struct LostRow {
    const char* name;
    std::vector<std::string> log;
    uint64_t lost;
};

TEST(FrameCountsFromEntries, LostFramesAreTheIdsPassedOverBetweenStoredFrames) {
    const LostRow rows[] = {
        {"consecutive", {Stored(10), Stored(11), Stored(12), Stop(3, 3, 0)}, 0},
        {"a gap", {Stored(10), Stored(13), Stop(2, 2, 0)}, 2},
        {"an incomplete frame fills a gap", {Stored(10), Stored(12), Stop(2, 1, 1)}, 0},
        // GigE Vision's 16-bit block IDs run from 65535 back to 1: no loss across the wrap, and
        // a gap after it is still counted.
        {"the IDs wrap", {Stored(65534), Stored(65535), Stored(1), Stored(2), Stop(4, 4, 0)}, 0},
        {"a gap after the wrap", {Stored(65535), Stored(1), Stored(4), Stop(3, 3, 0)}, 2},
        {"each start counted apart",
         {Stored(10), Stored(12), Stop(2, 2, 0), Stored(100), Stored(101), Stop(2, 2, 0)},
         1},
    };
    for (const LostRow& row : rows) {
        SCOPED_TRACE(row.name);
        const zikhost::AdapterFrameCounts counts = zikhost::FrameCountsFromEntries(row.log, 0);
        EXPECT_TRUE(counts.known);
        EXPECT_TRUE(counts.idsKnown);
        EXPECT_EQ(counts.lost, row.lost);
    }
}

}  // namespace
