// aravis_zikhost_test.cpp - the reference host, run as a user runs it, on the Aravis SDK home
// against Aravis's simulated GigE Vision camera: the listing, the features with their types and
// values, values written and found again by a later process, and PNG files grabbed in free run and in software
// trigger mode whose pixels hold the camera's ramp. Runs only inside with_fake_camera.sh; every
// zikhost run is a process of its own that opens and releases the camera.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/aravis/fake_camera_support.h"
#include "tests/aravis/png_pattern.h"
#include "tests/harness/host_harness.h"
#include "tests/zikhost/zikhost_runner.h"

namespace {

using zikhost_test::Shown;

// What a sanitizer says ends up in the standard error; any such line fails the run.
bool Clean(const zikhost_test::Run& run) {
    return run.errors.find("Sanitizer") == std::string::npos && run.errors.find("runtime error") == std::string::npos;
}

class AravisZikhost : public ::testing::Test {
protected:
    zikhost_test::Run Zikhost(const std::string& arguments) {
        return zikhost_test::RunZikhost(env, "--sdk-home " + harness::KorvexHome("aravis") + " " + arguments);
    }
    harness::TestEnvironment env;
};

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Feature name to its row's words (type, access, value) in `zikhost features`.
std::map<std::string, std::vector<std::string>> FeatureRows(const zikhost_test::Run& run) {
    std::map<std::string, std::vector<std::string>> shown;
    for (const std::string& line : run.OutputLines()) {
        const std::vector<std::string> words = Words(line);
        if (words.size() >= 4 && line[0] != ' ') shown[words[0]] = {words.begin() + 1, words.end()};
    }
    return shown;
}

TEST_F(AravisZikhost, ListsTheCameraWithItsModelAndSerial) {
    const zikhost_test::Run run = Zikhost("list");
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    EXPECT_TRUE(Clean(run)) << run.errors;
    const std::vector<std::string> lines = run.OutputLines();
    ASSERT_EQ(lines.size(), 3u) << Shown(run);
    const std::vector<std::string> expected = {"0",   "ready", "Korvex/Other:", "Fake",     "GV01",
                                               "512", "x",     "512",           "0.010000", "10.0"};
    EXPECT_EQ(Words(lines[1]), expected);
    EXPECT_EQ(lines[2], "1 channel(s)");
}

TEST_F(AravisZikhost, FeaturesShowTypesAndValuesAndWrittenValuesReadBack) {
    struct Row {
        const char* feature;
        const char* set;
        const char* shown;  // by set, and by the listing of a later process
        const char* type;
    };
    const Row rows[] = {
        {"Width", "640", "640", "integer"},
        {"Height", "480", "480", "integer"},
        {"ExposureTimeAbs", "2500", "2500.000000", "float"},
        {"PixelFormat", "Mono8", "Mono8", "enumeration"},
    };
    for (const Row& row : rows) {
        const zikhost_test::Run set = Zikhost(std::string("set 0 ") + row.feature + " " + row.set);
        EXPECT_EQ(set.exitCode, 0) << Shown(set);
        EXPECT_EQ(set.output, std::string(row.feature) + " = " + row.shown + "\n");
    }

    const zikhost_test::Run run = Zikhost("features 0");
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    EXPECT_TRUE(Clean(run)) << run.errors;
    std::map<std::string, std::vector<std::string>> shown = FeatureRows(run);
    for (const Row& row : rows) {
        ASSERT_EQ(shown.count(row.feature), 1u) << row.feature << "\n" << run.output;
        const std::vector<std::string> expected = {row.type, "RW", row.shown};
        EXPECT_EQ(shown[row.feature], expected) << row.feature;
    }
    const std::map<std::string, std::vector<std::string>> fixed = {
        {"DeviceVendorName", {"string", "R-", "Aravis"}},
        {"AcquisitionStart", {"command", "-W", "(command)"}},
        {"SensorWidth", {"integer", "R-", "2048"}},
    };
    for (const auto& [feature, expected] : fixed) {
        ASSERT_EQ(shown.count(feature), 1u) << feature << "\n" << run.output;
        EXPECT_EQ(shown[feature], expected) << feature;
    }
}

// Every feature Aravis's own tool lists is a channel feature of the same type and access; so are
// the nodes outside the categories, which it does not list.
TEST_F(AravisZikhost, FeaturesHoldEveryFeatureAravisToolListsAndTheNodesOutsideTheCategories) {
    if (std::string(KVXARV_TOOL).empty()) GTEST_SKIP() << "arv-tool-0.8 (package aravis-tools-cli) is not installed";
    const zikhost_test::Run tool = zikhost_test::RunZikhost(env, "features", KVXARV_TOOL);
    ASSERT_EQ(tool.exitCode, 0) << Shown(tool);
    const zikhost_test::Run run = Zikhost("features 0");
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    std::map<std::string, std::vector<std::string>> shown = FeatureRows(run);

    // Its lines read "    Integer      : [RW] 'Width'"; categories and entries carry no access.
    const std::map<std::string, std::string> types = {
        {"Integer", "integer"},         {"IntReg", "integer"},   {"IntSwissKnife", "integer"}, {"Float", "float"},
        {"Enumeration", "enumeration"}, {"StringReg", "string"}, {"Command", "command"},       {"Boolean", "boolean"},
    };
    const std::map<std::string, std::string> accesses = {{"RO", "R-"}, {"RW", "RW"}, {"WO", "-W"}};
    int compared = 0;
    for (const std::string& line : tool.OutputLines()) {
        const size_t colon = line.find(": [");
        if (colon == std::string::npos) continue;
        const std::vector<std::string> kind = Words(line.substr(0, colon));
        const std::string access = line.substr(colon + 3, 2);
        const size_t quote = line.find('\'');
        const std::string name = line.substr(quote + 1, line.rfind('\'') - quote - 1);
        SCOPED_TRACE(line);
        ASSERT_EQ(kind.size(), 1u);
        ASSERT_EQ(types.count(kind[0]), 1u) << "a node type the table does not know";
        ASSERT_EQ(shown.count(name), 1u) << run.output;
        EXPECT_EQ(shown[name][0], types.at(kind[0]));
        EXPECT_EQ(shown[name][1], accesses.at(access));
        ++compared;
    }
    EXPECT_GE(compared, 25) << tool.output;
    for (const char* outside : {"AcquisitionFrameRate", "GainRaw", "GainAuto", "TestBoolean"})
        EXPECT_EQ(shown.count(outside), 1u) << outside << "\n" << run.output;
}

// The frame rate lies outside the camera's categories. The camera's own clock shows the rate it
// runs at: the median time between frames, from the frames' timestamps.
TEST_F(AravisZikhost, FrameRateSetByNameIsTheRateTheCameraStreamsAt) {
    const zikhost_test::Run set = Zikhost("set 0 AcquisitionFrameRate 50");
    ASSERT_EQ(set.exitCode, 0) << Shown(set);
    EXPECT_EQ(set.output, "AcquisitionFrameRate = 50.000000\n");
    const zikhost_test::Run run = Zikhost("stream 0 --seconds 3");
    EXPECT_EQ(Zikhost("set 0 AcquisitionFrameRate 25").exitCode, 0);
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    EXPECT_TRUE(Clean(run)) << run.errors;
    const size_t at = run.output.find("median ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const double medianMs = std::atof(run.output.c_str() + at + 7);
    ASSERT_GT(medianMs, 0.0) << run.output;
    std::printf("camera at %.2f frames/s by its timestamps; zikhost's summary: %s", 1000.0 / medianMs,
                run.OutputLines().empty() ? "" : (run.OutputLines()[0] + "\n").c_str());
    EXPECT_NEAR(1000.0 / medianMs, 50.0, 2.0) << run.output;
}

TEST_F(AravisZikhost, GrabsPngFilesWithTheRampInFreeRunAndManualMode) {
    constexpr int kWidth = 256, kHeight = 128;
    // Aravis's own grab shows the ramp the PNG files are held to (and leaves the gain at 0).
    for (const fakecam::Frame& frame : fakecam::GrabThroughAravis(2, kWidth, kHeight))
        ASSERT_EQ(fakecam::PatternMismatch(frame.pixels.data(), frame.width, frame.height, frame.frameId), "")
            << "Aravis's own grab does not show the pattern";

    struct Mode {
        const char* name;
        int count;
    };
    for (const Mode mode : {Mode{"freerun", 4}, Mode{"manual", 3}}) {
        SCOPED_TRACE(mode.name);
        const std::string out = harness::JoinPath(env.TempDir(), mode.name);
        // At 10 ms exposure and gain 0 the ramp's brightness scale is 1.
        const zikhost_test::Run run = Zikhost("grab 0 --mode " + std::string(mode.name) + " --count " +
                                              std::to_string(mode.count) + " --exposure 0.01 --roi 0,0," +
                                              std::to_string(kWidth) + "," + std::to_string(kHeight) + " --out " + out);
        ASSERT_EQ(run.exitCode, 0) << Shown(run);
        EXPECT_TRUE(Clean(run)) << run.errors;
        for (int number = 1; number <= mode.count; ++number)
            EXPECT_EQ(fakecam::PngPatternMismatch(out, number, kWidth, kHeight), "");
    }
}

}  // namespace

int main(int argc, char** argv) {
    fakecam::RequireLoopbackOnlyNamespace();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
