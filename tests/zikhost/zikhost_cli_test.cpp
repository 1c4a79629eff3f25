// zikhost as a user meets it: list, help, bad usage, and every way the SDK can fail to come up,
// each with its exit code and what it prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/platform.h"
#include "platform/registry_edit.h"
#include "tests/harness/host_harness.h"
#include "tests/harness/sim_configs.h"
#include "tests/zikhost/zikhost_runner.h"

using harness::ConfigJson;
using harness::CountContaining;
using harness::ExpectInOrder;
using harness::SimCamera;
using zikhost_test::RunZikhost;
using zikhost_test::Shown;

namespace fs = std::filesystem;

namespace {

class ZikhostTest : public ::testing::Test {
protected:
    harness::TestEnvironment env;
};

TEST_F(ZikhostTest, ListsEveryChannelInOneSessionAndReleasesThem) {
    const zikhost_test::Run run = RunZikhost(env, "list");
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    EXPECT_EQ(run.errors, "");
    ExpectInOrder(run.OutputLines(),
                  {"channel  status  display name            serial number  size (pixels)  exposure (s)  min. exposure (us)",
                   "0        ready   Korvex/QLI TL: QG-505M  50-0001        2448 x 2048    0.005000      32.0",
                   "1        ready   Korvex/Other: AV-2300C  AV23-00042     1920 x 1200    0.010000      10.0",
                   "2 channel(s)"});
    // Channel 0 asked once: one start; the release of the last channel shuts the SDK down.
    const std::vector<std::string> journal = env.JournalFileLines();
    EXPECT_EQ(CountContaining(journal, "KvxStartup("), 1u);
    EXPECT_EQ(CountContaining(journal, "KvxShutdown("), 1u);
}

TEST_F(ZikhostTest, ShowsWhatTheAdapterDidNotWriteAsNotAvailableAndAFailedCameraWithItsReason) {
    SimCamera plain;  // no exposure feature
    plain.features = R"({"name": "Width", "type": "Int", "value": 640}, {"name": "Height", "type": "Int", "value": 480})";
    SimCamera refusing;
    refusing.id = "DEV_REFUSING";
    refusing.model = "QR-1";
    refusing.openStatus = -6;
    env.UseConfigFile(ConfigJson({plain, refusing}));
    const zikhost_test::Run run = RunZikhost(env, "list");
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    ExpectInOrder(run.OutputLines(), {"0        ready   Korvex/QLI TL: QG-125M  QG125-0001     640 x 480      n/a           n/a",
                                      "1        failed  Korvex/QLI TL: QR-1",
                                      "  not usable: GetVideoChannel: Unable to open cameraID 1 (QR-1 [DEV_REFUSING]).",
                                      "2 channel(s)"});
}

TEST_F(ZikhostTest, NoCameraIsAnEmptyListNotAFailure) {
    env.UseConfigFile(R"({"cameras": []})");
    const zikhost_test::Run run = RunZikhost(env, "list");
    EXPECT_EQ(run.exitCode, 0) << Shown(run);
    EXPECT_EQ(run.output, "0 channel(s)\n");
}

TEST_F(ZikhostTest, HelpGoesToTheOutputWithExitCodeZero) {
    for (const char* arguments : {"--help", "-h", "list --help"}) {
        const zikhost_test::Run run = RunZikhost(env, arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments << "\n" << Shown(run);
        EXPECT_EQ(run.errors, "") << arguments;
        EXPECT_NE(run.output.find("Usage: zikhost"), std::string::npos) << arguments << "\n" << run.output;
    }
    const zikhost_test::Run overview = RunZikhost(env, "--help");
    for (const char* command : {"list", "features", "get", "set", "exec", "--adapter", "--sdk-home", "--verbose"})
        EXPECT_NE(overview.output.find(command), std::string::npos) << command;
}

struct UsageRow {
    const char* arguments;
    const char* expected;  // in the one error line
};

TEST_F(ZikhostTest, BadUsageIsOneLineAndExitCodeTwo) {
    const UsageRow rows[] = {
        {"", "A subcommand is required"},
        {"frobnicate", "unknown command \"frobnicate\""},
        {"list extra", "extra"},
        {"get 0", "NAME is required"},
        {"get -1 ExposureTime", "not in range"},
        {"get zero ExposureTime", "zero"},
        {"get 7 ExposureTime", "there is no channel 7: the adapter hands out 2 channel(s)"},
        {"--sdk-home", "--sdk-home"},
        {"grab 0 --count -1", "--count"},
        {"grab 0 --count 0", "--count"},
        {"grab 0 --roi 1,2,3", "\"1,2,3\" is not X,Y,W,H"},
        {"grab 0 --roi 0,0,-8,8", "is not X,Y,W,H"},
        {"grab 0 --roi 0,0,0,8", "is not X,Y,W,H"},
        {"grab 0 --mode sideways", "sideways"},
        {"grab 0 --edge both", "both"},
        {"grab 0 --timeout 0", "--timeout"},
        {"grab 9", "there is no channel 9"},
    };
    for (const UsageRow& row : rows) {
        const zikhost_test::Run run = RunZikhost(env, row.arguments);
        SCOPED_TRACE(std::string("zikhost ") + row.arguments + "\n" + Shown(run));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.output, "");
        ASSERT_EQ(run.ErrorLines().size(), 1u);
        EXPECT_EQ(run.ErrorLines()[0].rfind("zikhost: ", 0), 0u);
        EXPECT_NE(run.errors.find(row.expected), std::string::npos);
    }
}

// A way the SDK does not come up, and what the user must read about it.
struct SdkRow {
    const char* name;
    std::function<std::string(harness::TestEnvironment&)> arrange;  // returns the arguments before "list"
    std::vector<std::string> expected;                              // in the one error line
};

std::string HomeOf(const std::string& path) {
    platform::SetEnvironment("KORVEX_HOME", path.c_str());
    return "";
}

TEST_F(ZikhostTest, AnSdkThatDoesNotComeUpIsNamedWithTheFolderAndWhatIsMissing) {
    const std::string lib = platform::kSdkLibraryFile;
    const SdkRow rows[] = {
        {"KORVEX_HOME names nothing",
         [](harness::TestEnvironment& e) { return HomeOf(harness::JoinPath(e.TempDir(), "nowhere")); },
         {"KORVEX_HOME=", "nowhere: this folder does not exist", "ERROR while loading"}},
        {"--sdk-home names nothing",
         [](harness::TestEnvironment& e) { return "--sdk-home " + harness::JoinPath(e.TempDir(), "nowhere"); },
         {"nowhere (--sdk-home): this folder does not exist"}},
        {"a folder without the SDK",
         [](harness::TestEnvironment& e) { return HomeOf(e.TempDir()); },
         {"KORVEX_HOME=", "the camera SDK is missing there: no ", lib}},
        {"an SDK without an entry point the adapter needs",
         [](harness::TestEnvironment&) { return HomeOf(harness::KorvexHome("no-chunk")); },
         {"KORVEX_HOME=", "lacks the entry point KvxChunkDataAccess"}},
        {"an SDK that fails to start",
         [](harness::TestEnvironment& e) {
             e.UseConfigFile(R"({"startupStatus": -16, "cameras": []})");
             return std::string();
         },
         {"did not start: InitializeAdapter: FAILED. Reason=KvxErrorNoTL (-16)", "KORVEX_HOME="}},
        {"an SDK that fails to start while the log is off",
         [](harness::TestEnvironment& e) {
             e.UseConfigFile(R"({"startupStatus": -16, "cameras": []})");
             platform::RegistrySetDword("SOFTWARE\\velmira\\ZIK\\AdapterKorvex", "EnableLog", 0);
             return std::string();
         },
         {"handed out no channel", "log is switched off, so zikhost cannot tell whether the SDK started"}},
        {"an adapter that is not there",
         [](harness::TestEnvironment& e) { return "--adapter " + harness::JoinPath(e.TempDir(), "no-adapter"); },
         {"cannot load the adapter", "no-adapter"}},
    };
    for (const SdkRow& row : rows) {
        harness::TestEnvironment rowEnv;
        const std::string arguments = row.arrange(rowEnv) + " list";
        const zikhost_test::Run run = RunZikhost(rowEnv, arguments);
        SCOPED_TRACE(std::string(row.name) + ": zikhost " + arguments + "\n" + Shown(run));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output, "");
        ASSERT_EQ(run.ErrorLines().size(), 1u);
        for (const std::string& needle : row.expected) EXPECT_NE(run.errors.find(needle), std::string::npos) << needle;
    }
}

TEST_F(ZikhostTest, WithoutKorvexHomeItTakesTheBuildsSimulatedSdkOrSaysThatThereIsNone) {
    platform::SetEnvironment("KORVEX_HOME", nullptr);
    const zikhost_test::Run beside = RunZikhost(env, "--verbose list");
    ASSERT_EQ(beside.exitCode, 0) << Shown(beside);
    EXPECT_NE(beside.errors.find("SDK home: " + harness::KorvexHome() + " (the simulated SDK of this build"),
              std::string::npos)
        << beside.errors;

    // The same programs in a folder with no simulated SDK beside it.
    const fs::path bin = fs::path(env.TempDir()) / "elsewhere" / "bin";
    fs::create_directories(bin);
    const fs::path program = bin / fs::path(zikhost_test::ZikhostPath()).filename();
    fs::copy_file(zikhost_test::ZikhostPath(), program);
    const fs::path adapter = AdapterLibrary::DefaultPath();
    fs::copy_file(adapter, bin / adapter.filename());
    const zikhost_test::Run alone = RunZikhost(env, "list", program.string());
    SCOPED_TRACE(Shown(alone));
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_NE(alone.errors.find("KORVEX_HOME is not set, and there is no simulated SDK beside this zikhost"),
              std::string::npos);
    EXPECT_NE(alone.errors.find("pass --sdk-home"), std::string::npos);
}

TEST_F(ZikhostTest, VerboseNamesTheLogFileItsSdkHomeAndTheAdapter) {
    const zikhost_test::Run run = RunZikhost(env, "list --verbose");
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    ExpectInOrder(run.ErrorLines(), {"zikhost: adapter: " + AdapterLibrary::DefaultPath(),
                                     "zikhost: SDK home: " + harness::KorvexHome() + " (KORVEX_HOME)",
                                     "zikhost: adapter log: " + env.LogPath()});
    EXPECT_TRUE(env.LogExists());

    platform::RegistrySetDword("SOFTWARE\\velmira\\ZIK\\AdapterKorvex", "EnableLog", 0);
    const zikhost_test::Run quiet = RunZikhost(env, "list --verbose");
    EXPECT_NE(quiet.errors.find("adapter log: switched off (it would be " + env.LogPath() + ")"), std::string::npos)
        << Shown(quiet);
}

TEST_F(ZikhostTest, ASimulatorConfigurationThatIsNotUsedIsNotedOnce) {
    env.UseConfigFile("this is not JSON");
    const zikhost_test::Run run = RunZikhost(env, "list");
    EXPECT_EQ(run.exitCode, 0) << Shown(run);
    EXPECT_EQ(CountContaining(run.ErrorLines(), "KvxSim: configuration"), 1u) << run.errors;
}

}  // namespace
