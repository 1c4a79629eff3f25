// zikhost features, get, set and exec: camera features by name, as a user reads and changes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/harness/host_harness.h"
#include "tests/harness/sim_configs.h"
#include "tests/zikhost/zikhost_runner.h"

using harness::ConfigJson;
using harness::CountContaining;
using harness::ExpectInOrder;
using harness::FindLine;
using harness::SimCamera;
using zikhost_test::RunZikhost;
using zikhost_test::Shown;

namespace {

// One camera with a feature of every kind a user meets.
SimCamera FeatureCamera() {
    SimCamera camera;
    camera.features = harness::StandardFeatures() + R"(,
        {"name": "Brightness", "type": "Int", "value": 100, "min": 0, "max": 255, "description": "Target brightness"},
        {"name": "SensorTemperature", "type": "Float", "value": 38.5, "access": "RO"},
        {"name": "LineSelector", "type": "Enum", "value": "Line0",
         "entries": ["Line0", {"name": "Line1", "available": false}, "Line2"]},
        {"name": "UserLabel", "type": "String", "value": "bench"},
        {"name": "FlipX", "type": "Bool", "value": true},
        {"name": "SecretKey", "type": "Int", "value": 7, "access": "WO"},
        {"name": "UserOffset", "type": "Int", "value": 32, "min": 0, "max": 1024, "increment": 16},
        {"name": "RawBlob", "type": "Raw"},
        {"name": "UserReset", "type": "Command"})";
    return camera;
}

// SetUp writes the configuration before the test's first run, because the simulator takes it up
// when zikhost starts. There is one camera, so channel 0 is the only valid one.
class ZikhostFeatureTest : public ::testing::Test {
protected:
    void SetUp() override { env.UseConfigFile(ConfigJson({FeatureCamera()})); }
    harness::TestEnvironment env;
};

// The write-only feature has to appear with a note in place of its value, and Line1 has to be
// missing from the entries because it is not available. Neither may make the command fail.
TEST_F(ZikhostFeatureTest, FeaturesShowTypeAccessValueDescriptionAndAvailableEntries) {
    const zikhost_test::Run run = RunZikhost(env, "features 0");
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    EXPECT_EQ(run.errors, "");
    // Sorted by name, as the adapter lists them; the unsupported type is not among them.
    ExpectInOrder(
        run.OutputLines(),
        {"feature            type         access  value", "AcquisitionStart   command      RW      (command)",
         "Brightness         integer      RW      100", "    Target brightness",
         "ExposureTime       float        RW      5000.000000", "FlipX              boolean      RW      True",
         "LineSelector       enumeration  RW      Line0", "    entries: Line0, Line2",
         "SecretKey          integer      -W      (not readable)", "SensorTemperature  float        R-      38.500000",
         "UserLabel          string       RW      bench", "UserReset          command      RW      (command)"});
    EXPECT_EQ(CountContaining(run.OutputLines(), "RawBlob"), 0u);
    // The first read opened the camera, before any access query: a closed camera answers none.
    const std::vector<std::string> journal = env.JournalFileLines();
    // The hand-out already opened the camera once and read from it. Searching from the first
    // integer read skips that open and finds the second one, made for the features.
    const int open = FindLine(journal, "KvxCameraOpen(\"DEV_QG0001\"", FindLine(journal, "KvxFeatureIntGet("));
    ASSERT_GE(open, 0);
    // The open must come before the very first access query in the whole journal, so no query
    // reached a closed camera.
    EXPECT_LT(open, FindLine(journal, "KvxFeatureAccessQuery("));
    EXPECT_EQ(CountContaining(journal, "KvxCameraOpen("), 2u) << "one at the hand-out, one for the features";
}

struct FeatureRow {
    const char* arguments;
    int exitCode;
    const char* output;  // the whole standard output
    const char* error;   // the one line of the standard error starts so; empty: no error output
};

TEST_F(ZikhostFeatureTest, GetSetAndExecAnswerWithTheValueOrOneClearLine) {
    const FeatureRow rows[] = {
        {"get 0 Brightness", 0, "100\n", ""},
        {"get 0 UserLabel", 0, "bench\n", ""},
        {"set 0 Brightness 300", 0, "Brightness = 255\n",
         "zikhost: warning: Brightness: the camera took 255, not 300 as asked"},  // the adapter fits it into the range
        {"set 0 Brightness -5", 0, "Brightness = 0\n",
         "zikhost: warning: Brightness: the camera took 0, not -5 as asked"},
        {"set 0 Brightness 0x1F", 0, "Brightness = 31\n", ""},
        {"set 0 ExposureTime 1e3", 0, "ExposureTime = 1000.000000\n", ""},
        {"set 0 FlipX 1", 0, "FlipX = True\n", ""},
        {"set 0 LineSelector Line2", 0, "LineSelector = Line2\n", ""},
        {"set 0 FlipX false", 0, "FlipX = False\n", ""},
        {"set 0 SecretKey 9", 0, "SecretKey set\n", ""},
        {"exec 0 UserReset", 0, "UserReset executed\n", ""},
        {"get 0 brightness", 1, "", "zikhost: GetFeatureType: ERROR. channelID=0. Feature 'brightness' not found."},
        // Refused before the camera is asked, by the feature's access and type.
        {"get 0 SecretKey", 2, "", "zikhost: SecretKey is write-only (access -W): the camera tells no value for it"},
        {"set 0 SensorTemperature 20", 2, "",
         "zikhost: SensorTemperature is read-only (access R-): nothing was written"},
        {"set 0 SecretKey x", 2, "", "zikhost: \"x\" is not a value for SecretKey, which takes a whole number"},
        {"exec 0 Brightness", 2, "",
         "zikhost: Brightness is a feature of type integer, not a command: write it with \"zikhost set\""},
        {"get 0 UserReset", 2, "", "zikhost: UserReset is a command and has no value: run it with \"zikhost exec\""},
        {"set 0 UserReset 1", 2, "", "zikhost: UserReset is a command and takes no value"},
        {"get 1 Brightness", 2, "", "zikhost: there is no channel 1: the adapter hands out 1 channel(s)"},
    };
    for (const FeatureRow& row : rows) {
        const zikhost_test::Run run = RunZikhost(env, row.arguments);
        SCOPED_TRACE(std::string("zikhost ") + row.arguments + "\n" + Shown(run));
        EXPECT_EQ(run.exitCode, row.exitCode);
        EXPECT_EQ(run.output, row.output);
        if (*row.error) {
            ASSERT_EQ(run.ErrorLines().size(), 1u);
            EXPECT_EQ(run.ErrorLines()[0].rfind(row.error, 0), 0u) << row.error;
        } else {
            EXPECT_EQ(run.errors, "");
        }
    }
    // A name one letter away from known ones is named with them.
    const zikhost_test::Run near = RunZikhost(env, "get 0 brightness");
    EXPECT_NE(near.errors.find("not found. (did you mean Brightness?)"), std::string::npos) << Shown(near);
    const zikhost_test::Run nearer = RunZikhost(env, "set 0 FlipY 1");
    EXPECT_NE(nearer.errors.find("(did you mean FlipX?)"), std::string::npos) << Shown(nearer);
    // A number the camera refuses (between its increments of 16) names the value it still holds,
    // the one allowed value a host is told.
    const zikhost_test::Run between = RunZikhost(env, "set 0 UserOffset 40");
    SCOPED_TRACE(Shown(between));
    EXPECT_EQ(between.exitCode, 1);
    EXPECT_EQ(between.output, "");
    EXPECT_EQ(between.errors.rfind("zikhost: ", 0), 0u);
    EXPECT_NE(between.errors.find("; UserOffset still holds 32 (the adapter tells no range or increment)\n"),
              std::string::npos);
    // The refusals wrote and ran nothing.
    EXPECT_EQ(CountContaining(env.JournalFileLines(), "\"SensorTemperature\", 20"), 0u);
    EXPECT_EQ(CountContaining(env.JournalFileLines(), "KvxFeatureCommandRun(camera:DEV_QG0001, \"Brightness\")"), 0u);
    // Each run was one session that gave its camera back.
    const std::vector<std::string> journal = env.JournalFileLines();
    EXPECT_EQ(CountContaining(journal, "KvxStartup("), CountContaining(journal, "KvxShutdown("));
    EXPECT_EQ(CountContaining(journal, "KvxFeatureCommandRun(camera:DEV_QG0001, \"UserReset\") -> 0"), 1u);
}

// One value that does not fit its feature's type. The last field is copied word for word into the
// expected message.
struct MalformedRow {
    const char* feature;
    const char* value;
    const char* takes;  // what the message says the feature takes
};

TEST_F(ZikhostFeatureTest, AValueNotOfTheFeaturesTypeIsBadUsageAndNothingIsWritten) {
    // The adapter would parse each of these leniently ("abc" as 0, "yes" as false) and write it.
    const MalformedRow rows[] = {
        {"Brightness", "abc", "a whole number (decimal, or hex with 0x)"},
        {"Brightness", "12abc", "a whole number (decimal, or hex with 0x)"},
        {"Brightness", "1.5", "a whole number (decimal, or hex with 0x)"},
        {"Brightness", "99999999999999999999", "a whole number (decimal, or hex with 0x)"},
        // Signs and a prefix without digits, and one past the largest 64-bit value: taken, each
        // would write 0 or wrap.
        {"Brightness", "-", "a whole number (decimal, or hex with 0x)"},
        {"Brightness", "+", "a whole number (decimal, or hex with 0x)"},
        {"Brightness", "0x", "a whole number (decimal, or hex with 0x)"},
        {"Brightness", "-0x", "a whole number (decimal, or hex with 0x)"},
        {"Brightness", "9223372036854775808", "a whole number (decimal, or hex with 0x)"},
        {"ExposureTime", "fast", "a number"},
        {"ExposureTime", "nan", "a number"},
        {"FlipX", "yes", "0, 1, true or false"},
        {"LineSelector", "Line1", "one of its entries Line0, Line2"},  // not available now
        {"LineSelector", "line0", "one of its entries Line0, Line2"},
    };
    for (const MalformedRow& row : rows) {
        const std::string arguments = std::string("set 0 ") + row.feature + " " + row.value;
        const zikhost_test::Run run = RunZikhost(env, arguments);
        SCOPED_TRACE(arguments + "\n" + Shown(run));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, std::string("zikhost: \"") + row.value + "\" is not a value for " + row.feature +
                                  ", which takes " + row.takes + "; nothing was written\n");
    }
    const std::vector<std::string> journal = env.JournalFileLines();
    for (const char* set : {"KvxFeatureIntSet(", "KvxFeatureFloatSet(", "KvxFeatureBoolSet(", "KvxFeatureEnumSet("})
        EXPECT_EQ(CountContaining(journal, set), 0u) << set;
}

// A camera keeps what was written to it from one zikhost to the next, as a powered camera does,
// until it is reset: a home of its own whose configuration keeps its cameras' settings.
TEST(ZikhostSettingsTest, WhatIsSetInOneProcessIsReadInTheNextUntilTheCameraIsReset) {
    harness::TestEnvironment env;
    namespace fs = std::filesystem;
    const fs::path home = fs::path(env.TempDir()) / "home";
    fs::create_directories(home / "bin");
    fs::create_directories(home / "config");
    for (const auto& file : fs::directory_iterator(fs::path(harness::KorvexHome()) / "bin"))
        fs::copy_file(file.path(), home / "bin" / file.path().filename());
    SimCamera camera;
    camera.features = harness::StandardFeatures() + R"(, {"name": "DeviceReset", "type": "Command"})";
    std::ofstream(home / "config" / "cameras.json", std::ios::binary)
        << ConfigJson({camera}, R"("keepSettings": true)");
    platform::SetEnvironment("KORVEX_HOME", home.string().c_str());
    platform::SetEnvironment("KVXSIM_KEEP_SETTINGS", nullptr);

    const struct {
        const char* arguments;
        const char* output;
    } steps[] = {
        {"get 0 ExposureTime", "5000.000000\n"},
        {"set 0 ExposureTime 8000", "ExposureTime = 8000.000000\n"},
        {"get 0 ExposureTime", "8000.000000\n"},  // another process: the camera kept it
        {"exec 0 DeviceReset", "DeviceReset executed\n"},
        {"get 0 ExposureTime", "5000.000000\n"},  // the configured value again
    };
    for (const auto& step : steps) {
        const zikhost_test::Run run = RunZikhost(env, step.arguments);
        SCOPED_TRACE(std::string("zikhost ") + step.arguments + "\n" + Shown(run));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, step.output);
    }

    // Switched off for the installation, as the tests and benchmarks run: nothing lasts.
    platform::SetEnvironment("KVXSIM_KEEP_SETTINGS", "0");
    ASSERT_EQ(RunZikhost(env, "set 0 ExposureTime 9000").exitCode, 0);
    EXPECT_EQ(RunZikhost(env, "get 0 ExposureTime").output, "5000.000000\n");
}

}  // namespace
