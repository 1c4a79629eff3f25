// zikhost grab as a user runs it: PNG files read back and compared with the simulator's pattern
// (byte i of a frame's image is the frame ID plus i), for a mono and a colour camera in the
// manual, free-run and a hardware mode; and a grab that waits in vain.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/harness/host_harness.h"
#include "tests/harness/sim_configs.h"
#include "tests/zikhost/png_reader.h"
#include "tests/zikhost/zikhost_runner.h"

using harness::ConfigJson;
using harness::SimCamera;
using zikhost_test::DecodedPng;
using zikhost_test::ReadPng;
using zikhost_test::RunZikhost;
using zikhost_test::Shown;

namespace fs = std::filesystem;

namespace {

// A small camera that triggers the way SetupCommonParams sets it up; `pixelFormat` is an entry
// of PixelFormat with its code.
SimCamera GrabCamera(const std::string& pixelFormat, uint32_t code, int width, int height) {
    SimCamera camera;
    const std::string w = std::to_string(width), h = std::to_string(height);
    // Width and Height start at their maximum, so a grab without a region takes the whole sensor,
    // and a region can only shrink it, down to 8. TriggerMode, TriggerSource and TriggerActivation
    // hang on TriggerSelector, whose AcquisitionStart entry is what hw-semi needs. Some tests
    // search this text for exact fragments, so its spacing and entry order matter to them.
    camera.features = R"({"name": "Width", "type": "Int", "value": )" + w + R"(, "min": 8, "max": )" + w + R"(},
        {"name": "Height", "type": "Int", "value": )" +
                      h + R"(, "min": 8, "max": )" + h + R"(},
        {"name": "WidthMax", "type": "Int", "value": )" +
                      w + R"(, "access": "RO"},
        {"name": "HeightMax", "type": "Int", "value": )" +
                      h + R"(, "access": "RO"},
        {"name": "OffsetX", "type": "Int", "value": 0, "min": 0, "max": 64},
        {"name": "OffsetY", "type": "Int", "value": 0, "min": 0, "max": 64},
        {"name": "PixelFormat", "type": "Enum", "value": ")" +
                      pixelFormat + R"(",
         "entries": [{"name": ")" +
                      pixelFormat + R"(", "value": )" + std::to_string(code) + R"(}]},
        {"name": "ExposureTime", "type": "Float", "value": 1000, "min": 10, "max": 100000},
        {"name": "AcquisitionMode", "type": "Enum", "value": "Continuous", "entries": ["Continuous", "SingleFrame"]},
        {"name": "AcquisitionStart", "type": "Command"},
        {"name": "AcquisitionStop", "type": "Command"},
        {"name": "TriggerSelector", "type": "Enum", "value": "FrameStart", "entries": ["FrameStart", "AcquisitionStart"]},
        {"name": "TriggerMode", "type": "Enum", "value": "Off", "entries": ["Off", "On"], "selector": "TriggerSelector"},
        {"name": "TriggerSource", "type": "Enum", "value": "Software", "entries": ["Software", "Line0", "Line1"],
         "selector": "TriggerSelector"},
        {"name": "TriggerActivation", "type": "Enum", "value": "RisingEdge", "entries": ["RisingEdge", "FallingEdge"],
         "selector": "TriggerSelector"},
        {"name": "TriggerSoftware", "type": "Command"})";
    camera.extra = R"("frameRate": 200)";
    return camera;
}

// Both codes go into the feature list through std::to_string, because JSON has no hexadecimal
// numbers: 0x01080001 is written as 17301505.
constexpr uint32_t kMono8 = 0x01080001;
constexpr uint32_t kRgb8 = 0x02180014;

// Every byte of the image is the frame's first byte plus its index: the pattern of one frame.
void ExpectPattern(const DecodedPng& png, const std::string& name) {
    // An ASSERT in a helper leaves only the helper, not the test that called it. A test that must
    // stop on an unreadable file therefore checks png.ok itself.
    ASSERT_TRUE(png.ok) << name;
    const size_t bytes = png.samples.size();
    ASSERT_GT(bytes, 0u);
    // The start value comes from the image, so the caller need not know the frame ID. The check
    // proves that the bytes belong together as one frame, not which frame it is.
    const unsigned base = png.samples[0];
    size_t wrong = 0;
    // The mask lets the pattern wrap as a byte does: with a base of 250, byte 10 must be 260 &
    // 0xFF = 4. The index runs over samples, not pixels, so swapped colour channels or a shifted
    // row count as wrong too. Counting first gives one failure message instead of up to 3072 for a
    // 64 x 48 image.
    for (size_t i = 0; i < bytes; ++i)
        if (png.samples[i] != ((base + i) & 0xFF)) ++wrong;
    EXPECT_EQ(wrong, 0u) << name << ": bytes off the pattern of a frame starting at " << base;
}

struct GrabRow {
    const char* camera;  // "mono" or "colour"
    // Goes into the --mode argument, the directory name and the expected summary line alike, so it
    // must be spelled as zikhost spells it.
    const char* mode;
};

// GoogleTest builds a new fixture for each test, so configuration, journal and temporary directory
// start afresh there. Runs within one test share them.
class ZikhostGrabTest : public ::testing::Test {
protected:
    harness::TestEnvironment env;
};

TEST_F(ZikhostGrabTest, ImagesMatchTheSimulatorsPatternInEveryKindOfMode) {
    const GrabRow rows[] = {
        {"mono", "manual"},   {"mono", "freerun"},   {"mono", "hw-auto"},
        {"colour", "manual"}, {"colour", "freerun"}, {"colour", "hw-semi"},
    };
    for (const GrabRow& row : rows) {
        const bool mono = std::string(row.camera) == "mono";
        env.UseConfigFile(ConfigJson({mono ? GrabCamera("Mono8", kMono8, 64, 48) : GrabCamera("RGB8", kRgb8, 32, 24)}));
        const std::string out = harness::JoinPath(env.TempDir(), std::string(row.camera) + "-" + row.mode);
        const zikhost_test::Run run =
            RunZikhost(env, std::string("grab 0 --count 3 --mode ") + row.mode + " --out " + out);
        SCOPED_TRACE(std::string(row.camera) + " camera, " + row.mode + "\n" + Shown(run));
        ASSERT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors, "");
        ASSERT_EQ(run.OutputLines().size(), 4u);
        EXPECT_EQ(run.OutputLines()[0].rfind("channel 0: 3 frame(s) in ", 0), 0u);
        EXPECT_NE(run.OutputLines()[0].find(std::string("MB/s, mode ") + row.mode + "; writing the PNG files took "),
                  std::string::npos);
        EXPECT_EQ(run.OutputLines()[1].rfind("time between frames: min ", 0), 0u);
        EXPECT_EQ(run.OutputLines()[2].rfind("adapter: ", 0), 0u);
        EXPECT_NE(run.OutputLines()[2].find(" 0 incomplete (its stop line in this run's log)"), std::string::npos);
        // Lost frames are said in grab's summary as in stream's: none of these few.
        EXPECT_NE(run.OutputLines()[2].find("; no frame lost"), std::string::npos);
        EXPECT_EQ(run.OutputLines()[3].rfind("written: ", 0), 0u);
        for (int number = 1; number <= 3; ++number) {
            const std::string path = harness::JoinPath(out, "channel0-000" + std::to_string(number) + ".png");
            const DecodedPng png = ReadPng(path);
            ASSERT_TRUE(png.ok) << path;
            EXPECT_EQ(png.width, mono ? 64 : 32);
            EXPECT_EQ(png.height, mono ? 48 : 24);
            EXPECT_EQ(png.channels, mono ? 1 : 3);
            EXPECT_EQ(png.bitDepth, 8);
            ExpectPattern(png, path);
        }
        EXPECT_FALSE(fs::exists(harness::JoinPath(out, "channel0-0004.png")));
    }
}

// Moves the trigger to Line1, which is neither GrabCamera's default nor its first line, then grabs
// with each edge. Images can arrive only if the simulated signal follows the camera's own setting.
TEST_F(ZikhostGrabTest, TheSimulatedEdgeGoesToTheLineTheCamerasTriggerListensTo) {
    // A source other than Software or Freerun stays as it is through the setup.
    SimCamera camera = GrabCamera("Mono8", kMono8, 64, 48);
    const std::string software = R"("value": "Software", "entries": ["Software", "Line0", "Line1"])";
    // If GrabCamera's text changes and the fragment is no longer found, find returns npos and
    // replace throws std::out_of_range, so the test cannot go on quietly with the Software source.
    camera.features.replace(camera.features.find(software), software.size(),
                            R"("value": "Line1", "entries": ["Software", "Line0", "Line1"])");
    env.UseConfigFile(ConfigJson({camera}));
    for (const char* edge : {"rising", "falling"}) {
        const std::string out = harness::JoinPath(env.TempDir(), edge);
        const zikhost_test::Run run = RunZikhost(
            env, std::string("grab 0 --count 2 --mode hw-auto --timeout 2 --edge ") + edge + " --out " + out);
        SCOPED_TRACE(std::string(edge) + "\n" + Shown(run));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors, "");
        // The second file is read because it needs both triggers to have worked; ExpectPattern
        // fails by itself if the file is missing.
        ExpectPattern(ReadPng(harness::JoinPath(out, "channel0-0002.png")), edge);
    }
}

// Follows the arguments to the camera twice: in the size of the picture and in the journal of
// calls. The region reads as x, y, width, height.
TEST_F(ZikhostGrabTest, ARegionOfInterestAndAnExposureReachTheCamera) {
    env.UseConfigFile(ConfigJson({GrabCamera("Mono8", kMono8, 64, 48)}));
    const std::string out = harness::JoinPath(env.TempDir(), "roi");
    const zikhost_test::Run run = RunZikhost(env, "grab 0 --roi 8,4,32,16 --exposure 0.002 --out " + out);
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    const DecodedPng png = ReadPng(harness::JoinPath(out, "channel0-0001.png"));
    EXPECT_EQ(png.width, 32);
    EXPECT_EQ(png.height, 16);
    ExpectPattern(png, "roi");
    const std::vector<std::string> journal = env.JournalFileLines();
    // The exposure is given in seconds and reaches the camera in microseconds: 0.002 becomes 2000.
    // Size goes before offset because a camera may limit the offset to what the size leaves free:
    // at the full width of 64 there is no room for an offset of 8, at 32 there is. The simulator's
    // offset range is fixed, so only the journal shows this order.
    harness::ExpectInOrder(journal, {"KvxFeatureFloatSet(camera:DEV_QG0001, \"ExposureTime\", 2000) -> 0",
                                     "KvxFeatureIntSet(camera:DEV_QG0001, \"Width\", 32) -> 0",
                                     "KvxFeatureIntSet(camera:DEV_QG0001, \"Height\", 16) -> 0",
                                     "KvxFeatureIntSet(camera:DEV_QG0001, \"OffsetX\", 8) -> 0",
                                     "KvxFeatureIntSet(camera:DEV_QG0001, \"OffsetY\", 4) -> 0"});
}

TEST_F(ZikhostGrabTest, ARegionPastTheSensorAndARateTheExposureCapsAreWarningsWithTheValuesUsed) {
    SimCamera camera = GrabCamera("Mono8", kMono8, 64, 48);
    camera.extra.clear();  // paced by its exposure and the rate asked for
    camera.features += R"(, {"name": "AcquisitionFrameRate", "type": "Float", "value": 10, "min": 1, "max": 1000},
        {"name": "ResultingFrameRate", "type": "Float", "value": 10, "access": "RO"})";
    env.UseConfigFile(ConfigJson({camera}));
    struct Case {
        const char* arguments;
        const char* warning;  // the one line of the standard error
    } const cases[] = {
        {"--roi 0,0,5000,5000",
         "zikhost: warning: --roi 0,0,5000,5000: the camera took 0,0,64,48 (X,Y,W,H; its full frame is 64 x 48)"},
        {"--exposure 0.02 --set AcquisitionFrameRate=200",
         "zikhost: warning: AcquisitionFrameRate 200: the camera runs at 50.000000 frames/s (ResultingFrameRate)"},
        {"--roi 8,4,32,16 --exposure 0.002 --set AcquisitionFrameRate=200", nullptr},
    };
    for (const Case& c : cases) {
        const std::string out = harness::JoinPath(env.TempDir(), "warned");
        const zikhost_test::Run run = RunZikhost(env, std::string("grab 0 ") + c.arguments + " --out " + out);
        SCOPED_TRACE(std::string(c.arguments) + "\n" + Shown(run));
        EXPECT_EQ(run.exitCode, 0);
        if (c.warning) {
            ASSERT_EQ(run.ErrorLines().size(), 1u);
            EXPECT_EQ(run.ErrorLines()[0].rfind(c.warning, 0), 0u);
        } else {
            EXPECT_EQ(run.errors, "");
        }
    }
}

TEST_F(ZikhostGrabTest, NothingWithinTheTimeOutIsAClearFailure) {
    // The trigger's frame takes 5 s to read out, so the manual start's image does not come in time.
    SimCamera camera = GrabCamera("Mono8", kMono8, 64, 48);
    camera.extra = R"("timing": "camera", "readoutTime": 5000000)";
    env.UseConfigFile(ConfigJson({camera}));
    const std::string out = harness::JoinPath(env.TempDir(), "none");
    const zikhost_test::Run run = RunZikhost(env, "grab 0 --mode manual --timeout 0.3 --out " + out);
    SCOPED_TRACE(Shown(run));
    EXPECT_EQ(run.exitCode, 1);
    // The summary comes all the same, before the failure; without an image the run has no time of
    // its own (the 0.3 s waited for one are not its seconds) and so no rate.
    EXPECT_EQ(run.OutputLines().at(0).rfind("channel 0: 0 frame(s) in 0.000 s (first to last), n/a frames/s, ", 0), 0u)
        << run.OutputLines().at(0);
    harness::ExpectInOrder(
        run.ErrorLines(),
        {"zikhost: no image arrived within 0.3 s on channel 0 (mode manual, 0 of 1 image(s) so far)"});
    // The acquisition is stopped and the channel released all the same.
    const std::vector<std::string> journal = env.JournalFileLines();
    harness::ExpectInOrder(journal,
                           {"\"AcquisitionStop\") -> 0", "KvxCameraClose(camera:DEV_QG0001) -> 0", "KvxShutdown("});
}

TEST_F(ZikhostGrabTest, SettingsGoToTheCameraAfterTheSetupAndBeforeTheStart) {
    harness::FrameCamera camera;
    camera.trigger.clear();  // free run
    camera.capture = R"("frameRate": 200)";
    // The rate's upper limit of 100 is what the 500 asked for below runs into.
    camera.features = R"({"name": "AcquisitionMode", "type": "Enum", "entries": ["Continuous"], "value": "Continuous"},
        {"name": "AcquisitionFrameRate", "type": "Float", "value": 30, "min": 1, "max": 100},)";
    env.UseConfigFile(ConfigJson({harness::ToSimCamera(camera)}));
    const std::string out = harness::JoinPath(env.TempDir(), "bayer");
    const zikhost_test::Run run = RunZikhost(
        env, "grab 0 --set PixelFormat=BayerRG8 --set AcquisitionFrameRate=500 --set OffsetX=8 --out " + out);
    SCOPED_TRACE(Shown(run));
    ASSERT_EQ(run.exitCode, 0);
    // The camera fits the rate into its range; zikhost says so (the setup's own warnings aside).
    EXPECT_EQ(
        harness::CountContaining(
            run.ErrorLines(), "zikhost: warning: AcquisitionFrameRate: the camera took 100.000000, not 500 as asked"),
        1u);
    // A colour format comes to the host as colour.
    const DecodedPng png = ReadPng(harness::JoinPath(out, "channel0-0001.png"));
    ASSERT_TRUE(png.ok);
    // A Bayer image has one sample a pixel, so three channels prove a conversion. The byte pattern
    // does not survive it, which is why ExpectPattern is not used here.
    EXPECT_EQ(png.channels, 3);
    // OffsetY = 0 is not among the arguments, so it marks the setup. The three settings follow in
    // the order given on the command line, the rate already as 100, and the start comes last.
    harness::ExpectInOrder(env.JournalFileLines(),
                           {"KvxFeatureIntSet(camera:DEV_QG0001, \"OffsetY\", 0) -> 0",
                            "KvxFeatureEnumSet(camera:DEV_QG0001, \"PixelFormat\", \"BayerRG8\") -> 0",
                            "KvxFeatureFloatSet(camera:DEV_QG0001, \"AcquisitionFrameRate\", 100) -> 0",
                            "KvxFeatureIntSet(camera:DEV_QG0001, \"OffsetX\", 8) -> 0", "\"AcquisitionStart\") -> 0"});
    // The setup opened the camera, as a host's does, with the packet size negotiation: no check
    // of a setting opened it before by a plain read.
    EXPECT_EQ(harness::CountContaining(env.JournalFileLines(), "\"GVSPAdjustPacketSize\") -> 0"), 2u)
        << "one at the hand-out, one at the setup";

    // One setting that does not fit, and none is written: the camera is not started either.
    const zikhost_test::Run wrong = RunZikhost(env, "grab 0 --set OffsetX=4 --set PixelFormat=Bayer --out " + out);
    SCOPED_TRACE(Shown(wrong));
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.errors.find("\"Bayer\" is not a value for PixelFormat, which takes one of its entries Mono8, "),
              std::string::npos);
    // Read again because the second run used the same environment, so the journal now covers both
    // runs.
    const std::vector<std::string> journal = env.JournalFileLines();
    // OffsetX=4 is valid and stands before the bad setting, so it would show up here if settings
    // were checked and written one by one. The first run wrote 8, which keeps the two apart.
    EXPECT_EQ(harness::CountContaining(journal, "\"OffsetX\", 4)"), 0u);
    EXPECT_EQ(harness::CountContaining(journal, "\"AcquisitionStart\") -> 0"), 1u) << "only the first run started";
}

struct HardwareRow {
    const char* mode;
    const char* camera;  // "no trigger" or "no selector"
    // How the error begins after the "zikhost: " prefix; more text may follow.
    const char* expected;
};

TEST_F(ZikhostGrabTest, AHardwareModeTheCamerasTriggerCannotDoIsSaidAsSuch) {
    const HardwareRow rows[] = {
        {"hw-auto", "no trigger", "the camera of channel 0 cannot do hw-auto: it has no TriggerMode feature"},
        {"hw-semi", "no trigger", "the camera of channel 0 cannot do hw-semi: it has no TriggerMode feature"},
        {"hw-semi", "no selector",
         "the camera of channel 0 cannot do hw-semi: it has no TriggerSelector, so no AcquisitionStart trigger"},
    };
    for (const HardwareRow& row : rows) {
        // An environment for each row, so that the count of starts at the end sees this row's
        // journal alone.
        harness::TestEnvironment rowEnv;
        harness::FrameCamera camera;  // FrameStart trigger only, no selector
        SimCamera sim = harness::ToSimCamera(camera);
        if (std::string(row.camera) == "no trigger") {
            // Renaming the feature hides it from a lookup by name and leaves the rest of the JSON
            // valid.
            const std::string mode = R"({"name": "TriggerMode")";
            sim.features.replace(sim.features.find(mode), mode.size(), R"({"name": "TriggerModeX")");
        }
        rowEnv.UseConfigFile(ConfigJson({sim}));
        const std::string arguments =
            std::string("grab 0 --timeout 1 --mode ") + row.mode + " --out " + rowEnv.TempDir();
        const zikhost_test::Run run = RunZikhost(rowEnv, arguments);
        SCOPED_TRACE(std::string(row.camera) + ": zikhost " + arguments + "\n" + Shown(run));
        EXPECT_EQ(run.exitCode, 2);
        // A refused mode prints no summary, unlike a grab that started and timed out.
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors.rfind(std::string("zikhost: ") + row.expected, 0), 0u);
        // The text stops before the result, so even a start that failed would be counted.
        EXPECT_EQ(harness::CountContaining(rowEnv.JournalFileLines(), "\"AcquisitionStart\")"), 0u);
    }
}

}  // namespace
