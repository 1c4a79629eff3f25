// The frame path under load, bounded in time: two cameras delivering as fast as buffers come back,
// one host thread polling and fetching, another starting, stopping and releasing. Nothing may
// deadlock, and every frame a camera produced must be accounted for.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "tests/adapter/frame_fixture.h"

using harness::CountContaining;

namespace frametest {
namespace {

constexpr auto kLoadTime = std::chrono::milliseconds(1500);
const char* const kCameras[] = {"DEV_S0", "DEV_S1"};

class FrameStressTest : public FrameTest {
protected:
    // A host callback table shared by the two threads: each call takes the API mutex anyway.
    uint32_t Call(uint32_t (*call)(VideoChannelDescriptor&, char*, int64_t), int64_t channel) {
        char errorText[kHostTextSize];
        return call(Channel(channel), errorText, channel);
    }

    // Sums the counters of every successful stop's report in the log.
    void SumStopReports(const std::vector<std::string>& log, uint64_t& complete, uint64_t& incomplete) {
        const std::regex report(
            R"(StopAcquisition\. channelID=\d+ FramesReceived=\d+ \(Complete=(\d+), Incomplete=(\d+)\))");
        complete = incomplete = 0;
        std::smatch match;
        for (const std::string& line : log) {
            if (line.find("FramesReceived=") == std::string::npos || !std::regex_search(line, match, report)) continue;
            complete += std::stoull(match[1]);
            incomplete += std::stoull(match[2]);
        }
    }
};

uint32_t StartOn(VideoChannelDescriptor& d, char* text, int64_t channel) { return d.StartAcquisition(text, channel); }
uint32_t StopOn(VideoChannelDescriptor& d, char* text, int64_t channel) { return d.StopAcquisition(text, channel); }
uint32_t ReleaseOn(VideoChannelDescriptor& d, char* text, int64_t channel) {
    return d.ReleaseVideoChannel(text, channel);
}
uint32_t ReopenOn(VideoChannelDescriptor& d, char* text, int64_t channel) {
    char value[kHostTextSize];
    return d.ReadValue(text, channel, "Width", value);  // opens the camera on demand
}

TEST_F(FrameStressTest, EveryFrameIsAccountedForWhileChannelsStartStopAndRelease) {
    std::vector<FrameCamera> cameras;
    for (const char* id : kCameras) {
        FrameCamera camera;
        camera.id = id;
        camera.width = 32;
        camera.height = 8;
        camera.trigger = "";  // free run, as fast as buffers come back
        camera.capture = R"("incompleteEvery": 7)";
        cameras.push_back(camera);
    }
    HandOut(cameras);
    for (int64_t channel : {0, 1}) ASSERT_EQ(Start(channel), 0u) << text.str();

    std::atomic<bool> running{true};
    uint64_t fetched = 0, failedGiveBacks = 0;
    std::thread host([&] {
        std::vector<uint8_t> image(32 * 8);
        while (running) {
            for (int64_t channel : {0, 1}) {
                char errorText[kHostTextSize];
                uint32_t status = 0;
                Channel(channel).GetImageStatus(errorText, channel, &status);
                if (status != kImageStatusReady) continue;
                errorText[0] = '\0';
                if (Channel(channel).GetImage(errorText, channel, image.data(), &status) != 0) continue;
                if (status == kImageStatusReady) ++fetched;
                if (std::string(errorText).find("re-queuing") != std::string::npos) ++failedGiveBacks;
            }
        }
    });
    std::thread cycler([&] {
        for (int round = 0; running; ++round) {
            const int64_t channel = round % 2;
            Call(StopOn, channel);
            if (round % 5 == 4) {
                // The other channel's camera stays open, so the adapter stays up.
                Call(ReleaseOn, channel);
                Call(ReopenOn, channel);
            }
            Call(StartOn, channel);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Call(StartOn, channel);  // on a started channel, frames flowing
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::this_thread::sleep_for(kLoadTime);
    running = false;
    cycler.join();
    host.join();
    for (int64_t channel : {0, 1}) ASSERT_EQ(Stop(channel), 0u) << text.str();

    // At rest: every callback has returned (a capture end waits for the one in progress).
    uint64_t produced = 0, delivered = 0, incomplete = 0, lost = 0;
    for (const char* id : kCameras) {
        const KvxSimFrameCounters counters = sim.FrameCounters(id);
        EXPECT_EQ(counters.produced, counters.delivered + counters.incomplete + counters.lost) << id;
        produced += counters.produced;
        delivered += counters.delivered;
        incomplete += counters.incomplete;
        lost += counters.lost;
    }
    const std::vector<std::string> log = Log();
    const uint64_t stored = CountContaining(log, "FrameReceivedCallback: Frame stored in FIFO.");
    const uint64_t requeued = CountContaining(log, "FrameReceivedCallback: Frame incomplete (");
    const uint64_t dropped = CountContaining(log, "We received a frame callback after StopAcquistion was called.");
    const uint64_t droppedIncomplete = CountContaining(log, "\tFrameReceivedCallback Frame incomplete.");
    uint64_t reportedComplete = 0, reportedIncomplete = 0;
    SumStopReports(log, reportedComplete, reportedIncomplete);

    EXPECT_GT(fetched, 100u) << "the load ran";
    EXPECT_EQ(lost, 0u) << "as fast as buffers come back: a camera without a buffer makes nothing";
    EXPECT_EQ(delivered, stored + (dropped - droppedIncomplete)) << "complete: stored or dropped after a stop";
    EXPECT_EQ(incomplete, requeued + droppedIncomplete) << "incomplete: given back or dropped after a stop";
    EXPECT_EQ(reportedComplete, stored) << "every stored frame was counted and reported by a stop";
    EXPECT_EQ(reportedIncomplete, requeued);
    EXPECT_LE(fetched, stored) << "the rest was discarded by a stop or a release";
    EXPECT_EQ(failedGiveBacks, 0u);
    EXPECT_EQ(CountContaining(log, "Error while requeueing"), 0u);
    std::printf("produced %llu: fetched %llu, discarded %llu, given back incomplete %llu, dropped after a stop %llu\n",
                static_cast<unsigned long long>(produced), static_cast<unsigned long long>(fetched),
                static_cast<unsigned long long>(stored - fetched), static_cast<unsigned long long>(requeued),
                static_cast<unsigned long long>(dropped));

    // No record went out of circulation: with a host that does not fetch, all 16 of each channel
    // come back filled, and then no more.
    const uint64_t before[] = {sim.FrameCounters(kCameras[0]).delivered, sim.FrameCounters(kCameras[1]).delivered};
    for (int64_t channel : {0, 1}) ASSERT_EQ(Start(channel), 0u) << text.str();
    for (int64_t channel : {0, 1}) {
        const char* id = kCameras[channel];
        for (int i = 0; i < 10000 && sim.FrameCounters(id).delivered < before[channel] + 16; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(sim.FrameCounters(id).delivered, before[channel] + 16) << id;
    }
    ASSERT_EQ(Stop(0), 0u);
    const std::vector<std::string> after = Log();
    for (const char* channel : {"channelID=0,", "channelID=1,"}) {
        const std::string needle = std::string("Frame stored in FIFO. ") + channel;
        EXPECT_EQ(CountContaining(after, needle), CountContaining(log, needle) + 16) << channel;
    }
}

}  // namespace
}  // namespace frametest
