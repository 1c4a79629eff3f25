// zikhost stream as a user runs it: frames acquired and dropped, a status line every second off
// a terminal, a summary with the adapter's own count of incomplete frames, and Ctrl-C.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/platform.h"
#include "platform/support/registry_edit.h"
#include "tests/harness/host_harness.h"
#include "tests/harness/sim_configs.h"
#include "tests/zikhost/zikhost_runner.h"

using harness::ConfigJson;
using harness::CountContaining;
using harness::ExpectInOrder;
using zikhost_test::RunZikhost;
using zikhost_test::Shown;

namespace {

// A free-running camera at a rate of its own, every third frame it makes incomplete.
std::string StreamingConfig() {
    harness::FrameCamera camera;
    camera.trigger.clear();
    camera.capture = R"("frameRate": 200, "incompleteEvery": 3)";
    camera.features =
        R"({"name": "AcquisitionMode", "type": "Enum", "entries": ["Continuous"], "value": "Continuous"},)";
    return ConfigJson({harness::ToSimCamera(camera)});
}

class ZikhostStreamTest : public ::testing::Test {
protected:
    void SetUp() override { env.UseConfigFile(StreamingConfig()); }
    harness::TestEnvironment env;
};

TEST_F(ZikhostStreamTest, TheSummaryShowsRatesSpacingAndTheIncompleteFramesTheAdapterCounted) {
    const zikhost_test::Run run = RunZikhost(env, "stream 0 --seconds 1.2");
    SCOPED_TRACE(Shown(run));
    ASSERT_EQ(run.exitCode, 0);
    // Off a terminal, one status line a second (the setup's warnings aside: this camera has no
    // trigger selector).
    const int status = harness::FindLine(run.ErrorLines(), "zikhost: channel 0: ");
    ASSERT_GE(status, 0);
    EXPECT_NE(run.ErrorLines()[status].find(" frame(s) in 1 s, "), std::string::npos);
    EXPECT_NE(run.ErrorLines()[status].find(" frames/s, "), std::string::npos);

    ASSERT_EQ(run.OutputLines().size(), 3u);
    const std::vector<std::string> lines = run.OutputLines();
    long frames = 0;
    double seconds = 0, rate = 0, megabytes = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "channel 0: %ld frame(s) in %lf s (first to last), %lf frames/s, %lf MB/s",
                          &frames, &seconds, &rate, &megabytes),
              4)
        << lines[0];
    EXPECT_GT(frames, 1);
    EXPECT_NE(lines[0].find(" MB/s, mode freerun"), std::string::npos);
    // The seconds hold the frames after the first, which opens them; each frame is 64 x 48 bytes.
    EXPECT_NEAR(rate, static_cast<double>(frames - 1) / seconds, 0.06 + rate * 1e-3);
    EXPECT_NEAR(megabytes, static_cast<double>(frames - 1) * 64 * 48 / 1e6 / seconds, 0.06 + megabytes * 1e-3);
    // From the frames' own timestamps (the simulator's pace may follow a clock of its own).
    double minMs = 0, medianMs = 0, maxMs = 0;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "time between frames: min %lf ms, median %lf ms, max %lf ms", &minMs,
                          &medianMs, &maxMs),
              3)
        << lines[1];
    EXPECT_GT(minMs, 0.0);
    EXPECT_LE(minMs, medianMs);
    EXPECT_LE(medianMs, maxMs);
    EXPECT_NE(lines[1].find(" (from the frames' timestamps)"), std::string::npos);
    unsigned received = 0, complete = 0, incomplete = 0;
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "adapter: %u frame(s) received, %u complete, %u incomplete", &received,
                          &complete, &incomplete),
              3)
        << lines[2];
    EXPECT_EQ(received, complete + incomplete);
    EXPECT_GE(complete, static_cast<unsigned>(frames));
    EXPECT_GE(incomplete, 1u);
}

// A camera far faster than any host converts its frames (8 megapixels of Bayer at 2000 frames/s):
// frames always wait, and most are made while no buffer is free. The lost ones are counted by the
// frame IDs in the adapter's log, and by the frames' timestamps while the log is off.
TEST_F(ZikhostStreamTest, ACameraFasterThanTheHostEndsOnTimeAndTheLostFramesAreCounted) {
    harness::FrameCamera camera;
    camera.trigger.clear();
    camera.width = 4096;
    camera.height = 2048;
    camera.pixelFormat = "BayerRG8";
    camera.capture = R"("frameRate": 2000)";
    camera.features =
        R"({"name": "AcquisitionMode", "type": "Enum", "entries": ["Continuous"], "value": "Continuous"},)";
    env.UseConfigFile(ConfigJson({harness::ToSimCamera(camera)}));
    for (const bool logOn : {true, false}) {
        if (!logOn) platform::RegistrySetDword("SOFTWARE\\velmira\\ZIK\\AdapterKorvex", "EnableLog", 0);
        const zikhost_test::Run run = RunZikhost(env, "-v stream 0 --seconds 1");
        SCOPED_TRACE(Shown(run));
        ASSERT_EQ(run.exitCode, 0);
        const std::vector<std::string> lines = run.OutputLines();
        ASSERT_EQ(lines.size(), 3u);
        long frames = 0;
        double seconds = 0, rate = 0;
        const int read = std::sscanf(lines[0].c_str(), "channel 0: %ld frame(s) in %lf s (first to last), %lf frames/s",
                                     &frames, &seconds, &rate);
        ASSERT_GE(read, 2) << lines[0];
        // The run's own time, from its first image to its last, and the rate of the frames in it
        // (a slow build may fetch a single one of these frames: no time, no rate).
        EXPECT_GE(frames, 1);
        if (frames == 1) {
            EXPECT_EQ(seconds, 0.0);
            EXPECT_NE(lines[0].find(" s (first to last), n/a frames/s, "), std::string::npos) << lines[0];
        } else {
            ASSERT_EQ(read, 3) << lines[0];
            EXPECT_NEAR(rate, static_cast<double>(frames - 1) / seconds, 0.06 + rate * 1e-3);
        }

        unsigned received = 0, complete = 0, incomplete = 0, lost = 0;
        if (logOn) {
            ASSERT_EQ(std::sscanf(lines[2].c_str(),
                                  "adapter: %u frame(s) received, %u complete, %u incomplete (its stop line in this "
                                  "run's log); LOST %u frame(s) the camera made (by its frame IDs)",
                                  &received, &complete, &incomplete, &lost),
                      4)
                << lines[2];
            EXPECT_GE(complete, static_cast<unsigned>(frames));
        } else {
            const size_t at = lines[2].find("; LOST about ");
            ASSERT_NE(at, std::string::npos) << lines[2];
            ASSERT_EQ(std::sscanf(lines[2].c_str() + at,
                                  "; LOST about %u frame(s) the camera made (by their timestamps)", &lost),
                      1);
            received = static_cast<unsigned>(frames);
        }
        EXPECT_GT(lost, 0u);
        // Against the camera's own account: the frames lost after the last one that reached the
        // adapter (before the stop) no frame ID or timestamp shows, so zikhost counts at most the
        // camera's.
        unsigned long long produced = 0, delivered = 0, simIncomplete = 0, simLost = 0;
        const int counters = harness::FindLine(run.ErrorLines(), "zikhost: the simulated camera of channel 0: ");
        ASSERT_GE(counters, 0);
        ASSERT_EQ(std::sscanf(run.ErrorLines()[counters].c_str(),
                              "zikhost: the simulated camera of channel 0: %llu frame(s) produced, %llu delivered, "
                              "%llu incomplete, %llu lost",
                              &produced, &delivered, &simIncomplete, &simLost),
                  4);
        EXPECT_LE(lost, simLost);
        EXPECT_GE(delivered, received);
        EXPECT_LE(received + lost, produced);
    }
}

TEST_F(ZikhostStreamTest, CtrlCStopsReleasesSumsUpAndExitsWith130) {
    zikhost_test::BackgroundRun stream(env, "stream 0");
    ASSERT_TRUE(stream.Started()) << stream.StartFailure();
    // Streaming has begun once the camera ran its start command.
    bool started = false;
    for (int wait = 0; wait < 2000 && !started; ++wait) {
        started = CountContaining(env.JournalFileLines(), "\"AcquisitionStart\") -> 0") > 0;
        if (!started) platform::SleepMilliseconds(10);
    }
    ASSERT_TRUE(started);
    if (!stream.Interrupt()) GTEST_SKIP() << "this system delivers no console interrupt to a program (Wine 8 does not)";
    const zikhost_test::Run run = stream.Finish(60000);
    SCOPED_TRACE(Shown(run));
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_EQ(run.OutputLines().at(0).rfind("channel 0: ", 0), 0u);
    EXPECT_NE(run.output.find("adapter: "), std::string::npos);
    EXPECT_EQ(CountContaining(run.ErrorLines(),
                              "zikhost: interrupted (Ctrl-C): the acquisition is stopped and the channel released"),
              1u);
    ExpectInOrder(env.JournalFileLines(), {"\"AcquisitionStart\") -> 0", "\"AcquisitionStop\") -> 0",
                                           "KvxCameraClose(camera:DEV_QG0001) -> 0", "KvxShutdown("});
}

}  // namespace
