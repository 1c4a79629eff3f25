// random_host_regression_test.cpp - step lists the random host found faults with, shrunk, kept
// as cases of the ordinary suite: each replays through the host's door and every invariant holds.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/support/support.h"
#include "tests/fuzz/random_host_run.h"
#include "tests/fuzz/random_host_steps.h"
#include "tests/harness/host_harness.h"

namespace {

using namespace randomhost;

// `lines` (whole step lines) written `times` times over: a race repeated until it shows.
std::string Repeated(const std::string& lines, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += lines;
    return text;
}

void Replay(const std::string& steps) {
    Sequence sequence;
    ASSERT_TRUE(ParseSequence(steps, sequence)) << steps;
    const Outcome outcome = RunSequence(sequence);
    EXPECT_FALSE(outcome.failed) << "step " << outcome.step << ": " << outcome.what << "\n" << steps;
}

// Not a seed's: the shortest list for the start-result invariant. A manual start whose
// "AcquisitionStart" fails while its trigger fires leaves the camera refused, and answers 1.
TEST(RandomHostRegression, AStartWhoseAcquisitionStartFailedAnswersOne) {
    Replay(R"(seed 0 threads 1
camera 'DEV_RH0000' 64 14 'Mono8' 'Software' 0 0 0 0 1
t0 HandOut ch=0 a=0 b=0 c=0 '' ''
t0 Fault ch=0 a=-13 b=1 c=0 'KvxFeatureCommandRun' 'AcquisitionStart'
t0 Start ch=0 a=0 b=0 c=0 '' ''
)");
}

// Seed 1: the close at the hand-out fails (a text of GetVideoChannel), then a feature write names
// a channel that does not exist (the callback prologue); grown by two more texts of two more call
// sites (a feature not found by a value callback and by an introspection one): four sites.
TEST(RandomHostRegression, FourCallSitesLogTheirTextsUnderTheirOwnLineNumbers) {
    Replay(R"(seed 1 threads 1
camera 'DEV_RH0000' 64 14 'Mono8' 'Software' 0 0 0 0 1
camera 'DEV_RH0001' 80 46 'Mono8' '' 0 0 0 0 1
t0 HandOut ch=0 a=0 b=0 c=0 '' ''
t0 Write ch=4 a=0 b=0 c=0 'PixelFormat' 'BGR8'
t0 Write ch=0 a=0 b=0 c=0 'NoSuchFeature' '1'
t0 FeatureType ch=0 a=0 b=0 c=0 'NoSuchFeature' ''
t0 Start ch=1 a=0 b=0 c=0 '' ''
t0 Checkpoint ch=0 a=0 b=0 c=0 '' ''
)");
}

// Seed 8: a free-running camera the host started itself ("AcquisitionStart" run as a command)
// fills each record the moment it is queued; the start loses none of them. The frames race the
// start, so the three steps come twelve times.
TEST(RandomHostRegression, ACameraStreamingBeforeTheStartLosesNoRecord) {
    Replay(std::string(R"(seed 8 threads 1
camera 'DEV_RH0000' 48 4 'Mono16' '' 0 6 0 0 1
camera 'DEV_RH0001' 40 44 'Mono8' '' 0 6 0 0 1
t0 HandOut ch=0 a=0 b=0 c=0 '' ''
)") + Repeated(R"(t0 Execute ch=1 a=0 b=0 c=0 'AcquisitionStart' ''
t0 Start ch=1 a=0 b=0 c=0 '' ''
t0 Checkpoint ch=0 a=0 b=0 c=0 '' ''
t0 Stop ch=1 a=0 b=0 c=0 '' ''
)",
               12));
}

// Seed 22: a release while acquiring whose camera close is refused: the camera stays open, and
// must not go on capturing.
TEST(RandomHostRegression, AReleaseWhileAcquiringLeavesNoCameraCapturing) {
    Replay(R"(seed 22 threads 1
camera 'DEV_RH0000' 56 40 'Mono16' '' 0 0 0 0 1
camera 'DEV_RH0001' 96 20 'Mono16' '' 0 0 0 0 1
t0 HandOut ch=0 a=0 b=0 c=0 '' ''
t0 Setup ch=0 a=1 b=5000 c=3941027631071232 '' ''
t0 Start ch=0 a=0 b=0 c=0 '' ''
t0 Fault ch=0 a=-13 b=1 c=0 'KvxCameraClose' ''
t0 Release ch=0 a=0 b=0 c=0 '' ''
)");
}

// Seeds 7, 20, 55: a capture start that fails leaves no record announced to the SDK.
TEST(RandomHostRegression, AFailedCaptureStartLeavesNoRecordAnnounced) {
    Replay(R"(seed 7 threads 1
camera 'DEV_RH0000' 8 38 'Mono10p' '' 0 4 8 0 1
t0 HandOut ch=0 a=0 b=0 c=0 '' ''
t0 Fault ch=0 a=-1 b=1 c=0 'KvxCaptureStart' ''
t0 Start ch=0 a=0 b=0 c=0 '' ''
)");
}

// Seeds 24, 25, 34, 62 (an image written past the buffer its attributes sized) and 23 (colour
// planes left unwritten with status 0): in manual mode the pixel format changes between Mono8
// and BayerRG8, the same payload, while a frame of the other format waits, and a start follows.
TEST(RandomHostRegression, TheFormatSwitchBothWaysKeepsEachImageInsideItsAttributes) {
    Replay(std::string(R"(seed 24 threads 1
camera 'DEV_RH0000' 64 48 'Mono8' 'Software' 0 0 0 0 1
t0 HandOut ch=0 a=0 b=0 c=0 '' ''
t0 Setup ch=0 a=0 b=5000 c=13511073760018432 '' ''
t0 Start ch=0 a=0 b=0 c=0 '' ''
)") + Repeated(R"(t0 Write ch=0 a=0 b=0 c=0 'PixelFormat' 'BayerRG8'
t0 Start ch=0 a=0 b=0 c=0 '' ''
t0 Fetch ch=0 a=56 b=0 c=0 '' ''
t0 Fetch ch=0 a=56 b=0 c=0 '' ''
t0 Write ch=0 a=0 b=0 c=0 'PixelFormat' 'Mono8'
t0 Start ch=0 a=0 b=0 c=0 '' ''
t0 Fetch ch=0 a=56 b=0 c=0 '' ''
t0 Fetch ch=0 a=56 b=0 c=0 '' ''
)",
               6));
}

// Seed 5: "PixelFormat" written from Mono12 to Mono10p while the camera runs free, no new start:
// the frames of the new format are colour images to the host and must come as three planes.
TEST(RandomHostRegression, AFrameOfAFormatWrittenWhileAcquiringComesAsItsAttributesSay) {
    Replay(R"(seed 5 threads 1
camera 'DEV_RH0000' 40 48 'Mono16' 'Software' 0 0 0 0 0
camera 'DEV_RH0001' 32 10 'BGR8' 'Software' 0 0 24 0 1
camera 'DEV_RH0002' 48 24 'Mono12' 'Line0' 500 0 0 0 0
t0 HandOut ch=0 a=0 b=0 c=0 '' ''
t0 Setup ch=2 a=1 b=5000 c=4503908866719744 '' ''
t0 Start ch=2 a=0 b=0 c=0 '' ''
t0 Write ch=2 a=0 b=0 c=0 'PixelFormat' 'Mono10p'
t0 Execute ch=1 a=0 b=0 c=0 'AcquisitionStop' ''
t0 Fetch ch=2 a=44 b=0 c=0 '' ''
)");
}

// Not a seed's: the shortest lists for each busy ending. A host thread is still inside a callback
// while the host unloads the adapter, or while the process ends: the list runs in a process of
// its own, which ends with its own code and without a sanitizer's report.
struct BusyEnding {
    const char* ending;
    const char* covered;
};
void PrintTo(const BusyEnding& row, std::ostream* out) { *out << row.ending; }

class RandomHostBusyEnding : public ::testing::TestWithParam<BusyEnding> {};

TEST_P(RandomHostBusyEnding, TheProcessEndsWithItsOwnCode) {
    harness::TestEnvironment env;
    const std::string list = env.TempDir() + "/steps.txt", out = env.TempDir() + "/out.txt",
                      err = env.TempDir() + "/err.txt";
    std::ofstream(list, std::ios::binary) << "seed 0 threads 1\nending " << GetParam().ending << R"(
camera 'DEV_RH0000' 64 14 'Mono8' 'Software' 0 0 0 0 1
t0 HandOut ch=0 a=0 b=0 c=0 '' ''
t0 Start ch=0 a=0 b=0 c=0 '' ''
)";
    const platform::ProcessResult result = platform::RunProcessWithOutput(
        harness::JoinPath(harness::BinDirectory(), RANDOM_HOST_FILE), "--replay " + list, 60000, {out, err});
    std::ifstream outFile(out, std::ios::binary), errFile(err, std::ios::binary);
    const std::string output((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
    const std::string errors((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(result.exitCode, 0) << result.reason << "\n" << output << errors;
    EXPECT_TRUE(result.reason.empty()) << result.reason;
    EXPECT_NE(output.find(GetParam().covered), std::string::npos) << output;
    for (const char* report : {"Sanitizer", "runtime error"})
        EXPECT_EQ(errors.find(report), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(Endings, RandomHostBusyEnding,
                         ::testing::Values(BusyEnding{"busy-unload", "busy unloads=1;"},
                                           BusyEnding{"busy-end", "busy ends=1;"}),
                         [](const ::testing::TestParamInfo<BusyEnding>& info) {
                             return std::string(info.param.ending == std::string("busy-end") ? "ProcessEnd"
                                                                                             : "LibraryUnload");
                         });

}  // namespace
