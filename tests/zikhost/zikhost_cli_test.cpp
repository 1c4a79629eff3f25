// zikhost as a user meets it: list, help, bad usage, and every way the SDK can fail to come up,
// each with its exit code and what it prints.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/support/registry_edit.h"
#include "platform/support/support.h"
#include "tests/harness/host_harness.h"
#include "tests/harness/sim_configs.h"
#include "tests/zikhost/zikhost_runner.h"

using harness::ConfigJson;
using harness::CountContaining;
using harness::ExpectInOrder;
using harness::SimCamera;
using zikhost_test::RunZikhost;

namespace fs = std::filesystem;

namespace {

// A path as zikhost prints it: with the platform's one separator.
std::string Printed(const std::string& path) { return fs::path(path).make_preferred().string(); }

// GoogleTest builds a new fixture object for each test, so each test starts with a TestEnvironment
// of its own. The tests use it to choose the simulator's configuration and to find the adapter's
// log and the journal of SDK calls.
class ZikhostTest : public ::testing::Test {
protected:
    harness::TestEnvironment env;
};

// Uses the environment's default configuration, which has two cameras. Other tests here rely on
// that count too, such as the bad usage rows for channels 7 and 9.
TEST_F(ZikhostTest, ListsEveryChannelInOneSessionAndReleasesThem) {
    const zikhost_test::Run run = RunZikhost(env, "list");
    ASSERT_EQ(run.exitCode, 0) << zikhost_test::Shown(run);
    EXPECT_EQ(run.errors, "");
    // The column spacing is part of the expected text, so a change to the table's layout has to be
    // made here as well.
    ExpectInOrder(
        run.OutputLines(),
        {"channel  status  display name            serial number  size (pixels)  exposure (s)  min. exposure (us)",
         "0        ready   Korvex/QLI TL: QG-505M  50-0001        2448 x 2048    0.005000      32.0",
         "1        ready   Korvex/Other: AV-2300C  AV23-00042     1920 x 1200    0.010000      10.0", "2 channel(s)"});
    // Channel 0 asked once: one start; the release of the last channel shuts the SDK down.
    const std::vector<std::string> journal = env.JournalFileLines();
    // A second start would mean that the SDK was brought up again for another channel, and a
    // missing shutdown that a channel was never released.
    EXPECT_EQ(CountContaining(journal, "KvxStartup("), 1u);
    EXPECT_EQ(CountContaining(journal, "KvxShutdown("), 1u);
}

// Two kinds of gap in one list: a channel that works but has no exposure to show, and a camera
// that cannot be opened. The second must keep its place as channel 1 and still be counted.
TEST_F(ZikhostTest, ShowsWhatTheAdapterDidNotWriteAsNotAvailableAndAFailedCameraWithItsReason) {
    SimCamera plain;  // no exposure feature
    // Gives the camera only a width and a height, so the size column can be filled while both
    // exposure columns fall back to n/a.
    plain.features =
        R"({"name": "Width", "type": "Int", "value": 640}, {"name": "Height", "type": "Int", "value": 480})";
    SimCamera refusing;
    refusing.id = "DEV_REFUSING";
    refusing.model = "QR-1";
    // Makes the simulated SDK refuse to open this camera; the other one is not affected.
    refusing.openStatus = -6;
    env.UseConfigFile(ConfigJson({plain, refusing}));
    const zikhost_test::Run run = RunZikhost(env, "list");
    // One unusable camera does not make the listing fail: the exit code stays 0 and the reason
    // stands under the channel's own line.
    ASSERT_EQ(run.exitCode, 0) << zikhost_test::Shown(run);
    ExpectInOrder(run.OutputLines(),
                  {"0        ready   Korvex/QLI TL: QG-125M  QG125-0001     640 x 480      n/a           n/a",
                   "1        failed  Korvex/QLI TL: QR-1",
                   "  not usable: GetVideoChannel: Unable to open cameraID 1 (QR-1 [DEV_REFUSING]).", "2 channel(s)"});
}

// Finding no camera is a valid result, not an error. The count goes to the output and the advice
// to the error stream, so a script that reads the output sees nothing but the count.
TEST_F(ZikhostTest, NoCameraIsAnEmptyListWithWhatToCheckNext) {
    env.UseConfigFile(R"({"cameras": []})");
    const zikhost_test::Run run = RunZikhost(env, "list");
    EXPECT_EQ(run.exitCode, 0) << zikhost_test::Shown(run);
    EXPECT_EQ(run.output, "0 channel(s)\n");
    // zikhost's one line (the simulator may add a note of its own on a loaded machine).
    const int advice = harness::FindLine(run.ErrorLines(), "zikhost: ");
    // An ASSERT, because `advice` is used as an index below and a negative value means that the
    // line was not found.
    ASSERT_GE(advice, 0) << run.errors;
    EXPECT_EQ(CountContaining(run.ErrorLines(), "zikhost: "), 1u) << run.errors;
    // The advice has to name the things a user can check: the SDK's home, the adapter's log with
    // its full path, and the network side of a GigE camera.
    for (const std::string& needle :
         {std::string("found no camera"), std::string("KORVEX_HOME"), Printed(env.LogPath()),
          std::string("GigE Vision"), std::string("network interface")})
        EXPECT_NE(run.ErrorLines()[advice].find(needle), std::string::npos) << needle;
}

// Help that was asked for is normal output, unlike the message for bad usage, which goes to the
// error stream with exit code 2. The option has to work both alone and after a command.
TEST_F(ZikhostTest, HelpGoesToTheOutputWithExitCodeZero) {
    for (const char* arguments : {"--help", "-h", "list --help"}) {
        const zikhost_test::Run run = RunZikhost(env, arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments << "\n" << zikhost_test::Shown(run);
        EXPECT_EQ(run.errors, "") << arguments;
        EXPECT_NE(run.output.find("Usage: zikhost"), std::string::npos) << arguments << "\n" << run.output;
    }
    const zikhost_test::Run overview = RunZikhost(env, "--help");
    // Adding a command or option to this list makes the test insist that the general help mentions
    // it.
    for (const char* command : {"list", "info", "features", "get", "set", "exec", "grab", "stream", "--adapter",
                                "--sdk-home", "--camera-address", "--verbose"})
        EXPECT_NE(overview.output.find(command), std::string::npos) << command;
}

// `expected` is only a part of the message, so the rest of the wording can change without touching
// the table.
struct UsageRow {
    const char* arguments;
    const char* expected;  // in the one error line
};

// Exit code 2 stands for a mistake in the command line, as opposed to 1 for an SDK or adapter that
// does not come up. Most rows are wrong in themselves; those naming channel 7 or 9 are wrong only
// because the adapter hands out two channels.
TEST_F(ZikhostTest, BadUsageIsOneLineAndExitCodeTwo) {
    const UsageRow rows[] = {
        {"", "A subcommand is required"},
        {"frobnicate", "unknown command \"frobnicate\""},
        {"list extra", "extra"},
        {"get 0", "NAME is required"},
        {"get -1 ExposureTime", "\"-1\" is not a channel index: a whole number from 0"},
        {"get zero ExposureTime", "\"zero\" is not a channel index"},
        {"get 7 ExposureTime", "there is no channel 7: the adapter hands out 2 channel(s)"},
        {"--sdk-home", "--sdk-home"},
        {"grab 0 --count -1", "--count"},
        {"grab 0 --count 0", "--count"},
        {"grab 0 --roi 1,2,3", "\"1,2,3\" is not X,Y,W,H"},
        {"grab 0 --roi 0,0,-8,8", "is not X,Y,W,H"},
        {"grab 0 --roi 0,0,0,8", "is not X,Y,W,H"},
        {"grab 0 --mode sideways", "sideways"},
        {"grab 0 --edge both", "both"},
        {"grab 0 --timeout 0", "--timeout: \"0\" is not a number of seconds above 0"},
        {"grab 0 --exposure abc", "--exposure: \"abc\" is not an exposure time in seconds"},
        {"grab 0 --exposure -1", "--exposure: \"-1\" is not an exposure time in seconds"},
        {"stream 0 --seconds 0", "--seconds: \"0\" is not a number of seconds above 0"},
        // Beyond what a clock can add to the time of the start.
        {"stream 0 --seconds 1e10", "--seconds: \"1e10\" is not a number of seconds above 0 (at most 10000000)"},
        {"view 0 --seconds 1e10", "--seconds: \"1e10\" is not a number of seconds above 0"},
        {"grab 0 --timeout 1e10", "--timeout: \"1e10\" is not a number of seconds above 0"},
        {"stream 0 --count many", "--count: \"many\" is not a number of images from 1 to 1000000"},
        {"stream 0 --set Width", "--set: \"Width\" is not NAME=VALUE"},
        {"grab 9", "there is no channel 9"},
    };
    for (const UsageRow& row : rows) {
        const zikhost_test::Run run = RunZikhost(env, row.arguments);
        SCOPED_TRACE(std::string("zikhost ") + row.arguments + "\n" + zikhost_test::Shown(run));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.output, "");
        // Must stop the row on a mismatch, because the next check reads the first line. It also
        // rules out a usage text printed after the message.
        ASSERT_EQ(run.ErrorLines().size(), 1u);
        // With a start position of 0, rfind can match only at the beginning, so this asks whether
        // the line starts with the program's name.
        EXPECT_EQ(run.ErrorLines()[0].rfind("zikhost: ", 0), 0u);
        EXPECT_NE(run.errors.find(row.expected), std::string::npos);
        // A limit is said in words, not as the largest double's 309 digits.
        EXPECT_LT(run.errors.size(), 200u);
    }
}

// The folder is checked before any camera work, so a user does not wait for images that could not
// be saved.
TEST_F(ZikhostTest, AnOutFolderThatCannotTakeTheImagesIsBadUsageBeforeTheCameraIsTouched) {
    const std::string file = harness::JoinPath(env.TempDir(), "a-file");
    { std::ofstream(file) << "not a folder"; }
    // Two ways to fail: the path is itself a file, or its parent is one, so that the folder cannot
    // be created below it.
    for (const std::string& out : {file, harness::JoinPath(file, "below")}) {
        const zikhost_test::Run run = RunZikhost(env, "grab 0 --out " + out);
        SCOPED_TRACE(out + "\n" + zikhost_test::Shown(run));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.output, "");
        // Guards the access to the first line below.
        ASSERT_EQ(run.ErrorLines().size(), 1u);
        EXPECT_EQ(run.ErrorLines()[0].rfind("zikhost: --out " + fs::path(out).make_preferred().string() +
                                                " cannot be made a folder for the images: ",
                                            0),
                  0u);
        // The system's reason follows.
        EXPECT_GT(run.ErrorLines()[0].size(), run.ErrorLines()[0].find("images: ") + 8);
    }
    // The journal records the calls to the simulated SDK, so a count of 0 shows that the order is
    // right: folder first, adapter afterwards.
    EXPECT_EQ(CountContaining(env.JournalFileLines(), "KvxStartup("), 0u) << "the adapter was not even started";
}

// A way the SDK does not come up, and what the user must read about it.
struct SdkRow {
    const char* name;
    // Run shortly before zikhost is started. It may write files, change the environment or the
    // registry, and its return value is empty when the fault lies outside the command line.
    std::function<std::string(harness::TestEnvironment&)> arrange;  // returns the arguments before "list"
    std::vector<std::string> expected;                              // in the one error line
};

// The stream is a temporary, so the file is flushed and closed at the end of the statement, before
// anything reads it. Binary mode keeps the text as given on each platform. Folders within `name`
// must already exist.
std::string WrittenFile(harness::TestEnvironment& env, const std::string& name, const std::string& text) {
    const std::string path = harness::JoinPath(env.TempDir(), name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Returns an empty argument list, so that a row which sets the variable has the same shape as one
// which passes --sdk-home.
std::string HomeOf(const std::string& path) {
    platform::SetEnvironment("KORVEX_HOME", path.c_str());
    return "";
}

// Each row breaks one thing on the way from the SDK's folder through its libraries to the adapter,
// and the message must name that thing. The exit code is 1, since the command line itself is well
// formed.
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
             // The library loads, but its startup call returns an error. The expected text carries
             // both the name and the number of that status.
             e.UseConfigFile(R"({"startupStatus": -16, "cameras": []})");
             return std::string();
         },
         {"did not start: InitializeAdapter: FAILED. Reason=KvxErrorNoTL (-16)", "KORVEX_HOME="}},
        {"an SDK that fails to start while the log is off",
         [](harness::TestEnvironment& e) {
             e.UseConfigFile(R"({"startupStatus": -16, "cameras": []})");
             // The same failure as in the row before, with the log off. zikhost then cannot quote
             // the reason, so it must say that it does not know instead of blaming the cameras.
             platform::RegistrySetDword("SOFTWARE\\velmira\\ZIK\\AdapterKorvex", "EnableLog", 0);
             return std::string();
         },
         {"handed out no channel", "its log is switched off, so zikhost cannot tell whether the SDK started"}},
        {"KORVEX_HOME names a file",
         [](harness::TestEnvironment& e) { return HomeOf(WrittenFile(e, "home-file", "a file")); },
         {"KORVEX_HOME=", "home-file: this is a file; the camera SDK's installation folder is needed"}},
        {"an SDK library the system cannot load",
         [lib](harness::TestEnvironment& e) {
             // Builds a home that is complete except for the SDK library, which is a text file
             // under the library's name.
             const fs::path bin = fs::path(e.TempDir()) / "broken-home" / "bin";
             // Has to come first: opening a file for writing does not create its folders.
             fs::create_directories(bin);
             WrittenFile(e, "broken-home/bin/" + lib, "no library");
             // The transform library is a real copy, so that the SDK library is the only one that
             // can fail to load.
             fs::copy_file(fs::path(harness::KorvexHome()) / "bin" / platform::kTransformLibraryFile,
                           bin / platform::kTransformLibraryFile);
             // The variable names the installation folder, which is the parent of bin.
             return HomeOf(bin.parent_path().string());
         },
         {"KORVEX_HOME=", (fs::path("broken-home") / "bin" / lib).make_preferred().string() + " cannot be loaded: "}},
        {"an adapter that is not there",
         [](harness::TestEnvironment& e) { return "--adapter " + harness::JoinPath(e.TempDir(), "no-adapter"); },
         {"the adapter ", "no-adapter does not exist"}},
        {"an adapter that is no library",
         [](harness::TestEnvironment& e) { return "--adapter " + WrittenFile(e, "text-adapter", "text"); },
         {"text-adapter is no adapter zikhost can use: "}},
        {"a library that is no adapter",
         [lib](harness::TestEnvironment&) {
             // The simulated SDK's own library serves as the wrong file: the system can load it,
             // so the check gets past loading and fails on the missing export.
             return "--adapter " + (fs::path(harness::KorvexHome()) / "bin" / lib).string();
         },
         {"is no adapter zikhost can use: it does not export GetVideoChannel"}},
    };
    for (const SdkRow& row : rows) {
        // Each row works in an environment of its own, because the rows change KORVEX_HOME, the
        // configuration file and the registry. It is created before `arrange` runs, which needs
        // its folder.
        harness::TestEnvironment rowEnv;
        // `arrange` must run before zikhost does, as it sets up the failure. Options come before
        // the command, so --sdk-home x becomes "--sdk-home x list".
        const std::string arguments = row.arrange(rowEnv) + " list";
        const zikhost_test::Run run = RunZikhost(rowEnv, arguments);
        SCOPED_TRACE(std::string(row.name) + ": zikhost " + arguments + "\n" + zikhost_test::Shown(run));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output, "");
        // Stops this test before the text checks if the failure was reported in more than one
        // line, for example by both the adapter and zikhost.
        ASSERT_EQ(run.ErrorLines().size(), 1u);
        for (const std::string& needle : row.expected) EXPECT_NE(run.errors.find(needle), std::string::npos) << needle;
        // The loader's own reason ends the line: something follows "cannot be loaded: " and "use: ".
        for (const char* colon : {"cannot be loaded: ", "can use: "}) {
            // Most rows contain neither phrase; for those the search finds nothing and the check
            // is skipped.
            const size_t at = run.errors.find(colon);
            if (at != std::string::npos) {
                // More than two characters must follow the colon, so a bare line end, even one of
                // two characters, does not pass as a reason.
                EXPECT_GT(run.errors.size(), at + std::strlen(colon) + 2) << colon;
            }
        }
    }
}

// Covers both outcomes when the variable is not set: a simulated SDK found beside the program, and
// the same program moved to a place where there is none.
TEST_F(ZikhostTest, WithoutKorvexHomeItTakesTheBuildsSimulatedSdkOrSaysThatThereIsNone) {
    // The null pointer removes the variable, which is a different case from a variable that names
    // a wrong folder.
    platform::SetEnvironment("KORVEX_HOME", nullptr);
    const zikhost_test::Run beside = RunZikhost(env, "--verbose list");
    ASSERT_EQ(beside.exitCode, 0) << zikhost_test::Shown(beside);
    // The searched text stops inside the parentheses, so what follows "of this build" may change
    // freely.
    EXPECT_NE(beside.errors.find("camera SDK: " + Printed(harness::KorvexHome()) + " (the simulated SDK of this build"),
              std::string::npos)
        << beside.errors;

    // The same programs in a folder with no simulated SDK beside it.
    const fs::path bin = fs::path(env.TempDir()) / "elsewhere" / "bin";
    // Creates the whole chain of folders; the copies below need it to exist.
    fs::create_directories(bin);
    const fs::path program = bin / fs::path(zikhost_test::ZikhostPath()).filename();
    fs::copy_file(zikhost_test::ZikhostPath(), program);
    const fs::path adapter = AdapterLibrary::DefaultPath();
    // The adapter is copied along with the program, so the missing SDK is the only difference from
    // the run above.
    fs::copy_file(adapter, bin / adapter.filename());
    // The third argument names the program to start, here the copy instead of the build's own
    // zikhost.
    const zikhost_test::Run alone = RunZikhost(env, "list", program.string());
    SCOPED_TRACE(zikhost_test::Shown(alone));
    // A missing SDK is a matter of the installation, so the exit code is 1 and not the 2 of bad
    // usage. The message must also offer a way out, which the last check looks for.
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_NE(alone.errors.find("KORVEX_HOME is not set, and there is no simulated SDK beside this zikhost"),
              std::string::npos);
    EXPECT_NE(alone.errors.find("pass --sdk-home"), std::string::npos);
}

// The counterpart of the test above for an installed package: the same unset variable, but the SDK
// is found in a folder next to bin.
TEST_F(ZikhostTest, APackagedZikhostWithoutKorvexHomeTakesTheDemoHomeBesideIt) {
    platform::SetEnvironment("KORVEX_HOME", nullptr);
    // A package's layout: bin/ with zikhost and the adapter, demo-home/ with the simulated SDK.
    const fs::path top = fs::path(env.TempDir()) / "package";
    // Also creates the package folder itself, into which the demo home is copied below.
    fs::create_directories(top / "bin");
    const fs::path program = top / "bin" / fs::path(zikhost_test::ZikhostPath()).filename();
    fs::copy_file(zikhost_test::ZikhostPath(), program);
    const fs::path adapter = AdapterLibrary::DefaultPath();
    fs::copy_file(adapter, top / "bin" / adapter.filename());
    // demo-home does not exist yet, so the copy creates it and puts the SDK's contents directly
    // into it. Without the recursive option the subfolders, bin among them, would be left out.
    fs::copy(harness::KorvexHome(), top / "demo-home", fs::copy_options::recursive);
    const zikhost_test::Run run = RunZikhost(env, "--verbose list", program.string());
    SCOPED_TRACE(zikhost_test::Shown(run));
    EXPECT_EQ(run.exitCode, 0);
    // The message must give the origin as well as the path, so a user can tell a demo from a real
    // installation.
    EXPECT_NE(run.errors.find("camera SDK: " + Printed((top / "demo-home").string()) +
                              " (the demo home of this package, as KORVEX_HOME is not set)"),
              std::string::npos);
}

// Goes through the states of the log one after the other: written by this run, off with an older
// file, off without a file, and on again. The steps build on each other, so their order matters.
TEST_F(ZikhostTest, VerboseNamesTheAdapterTheSdkHomeAndWhetherThisRunWroteTheLog) {
    // Built once, because the first two runs and the last one must print exactly the same line.
    const std::string written = "zikhost: adapter log: " + Printed(env.LogPath()) + " (written by this run)";
    // Back to back: the second run empties and rewrites the file within the same second or so,
    // which a file's modification time does not tell apart (under Wine it mostly does not move).
    for (const char* run : {"first", "second"}) {
        // Here the option follows the command, while other tests put it in front; both places have
        // to work.
        const zikhost_test::Run listed = RunZikhost(env, "list --verbose");
        SCOPED_TRACE(std::string(run) + " run\n" + zikhost_test::Shown(listed));
        ASSERT_EQ(listed.exitCode, 0);
        // The order goes from the adapter to the SDK it loads and then to the log that the run
        // produced.
        ExpectInOrder(listed.ErrorLines(),
                      {"zikhost: adapter: " + Printed(AdapterLibrary::DefaultPath()),
                       "zikhost: camera SDK: " + Printed(harness::KorvexHome()) + " (KORVEX_HOME)", written});
    }

    // Switched off, the file stays as the last run left it: an earlier run's, not this one's.
    platform::RegistrySetDword("SOFTWARE\\velmira\\ZIK\\AdapterKorvex", "EnableLog", 0);
    // Relies on the log file left by the two runs above; without it the message would be the one
    // for a missing file, which is tested next.
    const zikhost_test::Run quiet = RunZikhost(env, "list --verbose");
    SCOPED_TRACE(zikhost_test::Shown(quiet));
    // The text ends at "begun at", because the time that follows differs from run to run.
    EXPECT_NE(quiet.errors.find("zikhost: adapter log: switched off (" + Printed(env.LogPath()) +
                                " is an earlier run's, begun at "),
              std::string::npos);
    // Removing the file leads to the third wording. The log is still off, so the next run does not
    // write a new one.
    fs::remove(env.LogPath());
    const zikhost_test::Run none = RunZikhost(env, "list --verbose");
    EXPECT_NE(none.errors.find("zikhost: adapter log: switched off (no file at " + Printed(env.LogPath()) + ")"),
              std::string::npos)
        << zikhost_test::Shown(none);

    // Turns the log back on to show that the setting is read anew by each run and that the missing
    // file is no obstacle.
    platform::RegistrySetDword("SOFTWARE\\velmira\\ZIK\\AdapterKorvex", "EnableLog", 1);
    const zikhost_test::Run again = RunZikhost(env, "list --verbose");
    EXPECT_EQ(CountContaining(again.ErrorLines(), written), 1u) << zikhost_test::Shown(again);
}

// The versions come from what the adapter wrote to its log, so the command can name them only
// while the log is on.
TEST_F(ZikhostTest, InfoNamesTheVersionsTheAdapterLoggedAndSaysWhenItCannotKnowThem) {
    env.UseConfigFile(ConfigJson({SimCamera()}, R"("sdkVersion": [1, 6, 2], "imageTransformVersion": "3.1.4.1")"));
    const zikhost_test::Run run = RunZikhost(env, "info");
    ASSERT_EQ(run.exitCode, 0) << zikhost_test::Shown(run);
    EXPECT_EQ(run.errors, "");
    // For the adapter only the start "V2." is compared, so a new minor version does not break the
    // test.
    ExpectInOrder(run.OutputLines(),
                  {"adapter                  V2.", "camera SDK               Korvex V1.6.2.0",
                   "image transform library  ImageTransform V3.1.4.1",
                   "adapter log: " + Printed(env.LogPath()) + " (written by this run)", "1 channel(s)"});
    // Searched in the whole output, because the adapter's path is not tied to a particular line
    // here.
    EXPECT_NE(run.output.find(Printed(AdapterLibrary::DefaultPath())), std::string::npos);

    platform::RegistrySetDword("SOFTWARE\\velmira\\ZIK\\AdapterKorvex", "EnableLog", 0);
    const zikhost_test::Run quiet = RunZikhost(env, "info");
    // Versions that are not known do not make the command fail.
    ASSERT_EQ(quiet.exitCode, 0) << zikhost_test::Shown(quiet);
    // Three lines, matching the three versions checked above: each must say why it is empty
    // instead of being left out.
    EXPECT_EQ(CountContaining(quiet.OutputLines(), "not known: its log is switched off"), 3u) << quiet.output;
}

// A broken configuration does not stop the simulator, so the listing still succeeds. The user must
// be told all the same, or the cameras shown would be taken for the configured ones.
TEST_F(ZikhostTest, ASimulatorConfigurationThatIsNotUsedIsNotedOnce) {
    env.UseConfigFile("this is not JSON");
    const zikhost_test::Run run = RunZikhost(env, "list");
    EXPECT_EQ(run.exitCode, 0) << zikhost_test::Shown(run);
    // Exactly one note: none would hide the problem, and a repeated one would suggest several.
    EXPECT_EQ(CountContaining(run.ErrorLines(), "KvxSim: configuration"), 1u) << run.errors;
}

}  // namespace
