// sim_session_test.cpp - the journal, injected faults, and the start count with its worker.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/support/support.h"
#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

using SimJournal = SimTest;
using SimFaults = SimTest;

// Makes one long run of calls, good and refused, and compares the journal with it line by line.
// Output arguments are left out of the lines, so the order of calls here must match the expected
// list exactly.
TEST_F(SimJournal, OneLinePerCallWithInputArgumentsAndStatus) {
    ClearSimEnvironment();
    const std::string dir = UniqueTempDir("kvxsim-journal-");
    const std::string file = dir + "/journal.txt";
    // The path is in the environment before the library is loaded, so it is there whenever the
    // library reads it.
    platform::SetEnvironment("KVXSIM_JOURNAL", file.c_str());
    ASSERT_TRUE(sdk.Load());
    ASSERT_EQ(sdk.LoadConfiguration(BaseConfiguration().c_str()), 0);

    uint32_t found = 0;
    KvxVersionInfo version{};
    // Made before the start, so the listing is recorded with the refusal -2, while the version
    // query succeeds.
    sdk.KvxCamerasList(nullptr, 0, &found, 80);
    sdk.KvxVersionQuery(&version, sizeof version);
    sdk.KvxStartup(nullptr);
    // The backslashes and quotes in this path test the escaping: the journal writes each of them
    // with a backslash in front. It is also a second start, which needs its own shutdown at the
    // end.
    sdk.KvxStartup("C:\\sdk \"home\"");
    sdk.KvxCamerasList(nullptr, 0, &found, 80);
    KvxCameraInfo list[3];
    sdk.KvxCamerasList(list, 3, &found, 80);
    KvxHandle_t camera = nullptr;
    sdk.KvxCameraOpen("DEV_1", 1, &camera);
    char text[128];
    // The handles come from the listing above. The journal names a handle by its kind and camera,
    // as in tl:DEV_1, stream:DEV_1 and if:DEV_1, so the lines stay the same from run to run.
    sdk.KvxFeatureStringGet(list[0].transportLayer, "TLVendorName", text, sizeof text, &found);
    sdk.KvxFeatureCommandRun(list[0].streams[0], "GVSPAdjustPacketSize");
    int64_t value = 0;
    sdk.KvxFeatureIntGet(camera, "Width", &value);
    sdk.KvxFeatureIntSet(camera, "Width", -8);
    sdk.KvxFeatureFloatSet(camera, "ExposureTime", 2500.5);
    // The journal shows this 2 as 1: a boolean argument is recorded by its truth and not by its
    // number.
    sdk.KvxFeatureBoolSet(camera, "ReverseX", 2);
    sdk.KvxFeatureEnumSet(camera, "PixelFormat", nullptr);
    sdk.KvxFeatureEnumAsString(camera, "PixelFormat", -1, nullptr);
    sdk.KvxFeaturesList(camera, nullptr, 0, &found, 88);
    sdk.KvxFeatureStringGet(list[0].interfaceHandle, "InterfaceID", text, 4, &found);
    sdk.KvxCaptureFrameWait(camera, nullptr, 250);
    // The address is recorded in decimal, 65536.
    sdk.KvxMemoryRead(camera, 0x10000, 4, text, &found);
    // The address of a local variable is no handle the SDK gave out. The journal can name no
    // camera for it and writes ptr, and the close is refused with -4.
    int notAHandle = 0;
    sdk.KvxCameraClose(&notAHandle);
    // The fault makes the one close of the real camera fail with -13, so the camera is still open
    // when the shutdowns come.
    sdk.InjectFault("KvxCameraClose", nullptr, KvxErrorOther, 1);
    sdk.KvxCameraClose(camera);
    sdk.KvxShutdown();
    sdk.KvxShutdown();  // two starts: the worker must be gone before the library is unloaded

    const std::vector<std::string> expected = {
        "KvxCamerasList(null, 0, 80) -> -2",
        "KvxVersionQuery(12) -> 0",
        "KvxStartup(null) -> 0",
        "KvxStartup(\"C:\\\\sdk \\\"home\\\"\") -> 0",
        "KvxCamerasList(null, 0, 80) -> 0",
        "KvxCamerasList(ptr, 3, 80) -> 0",
        "KvxCameraOpen(\"DEV_1\", 1) -> 0",
        "KvxFeatureStringGet(tl:DEV_1, \"TLVendorName\", 128) -> 0",
        "KvxFeatureCommandRun(stream:DEV_1, \"GVSPAdjustPacketSize\") -> 0",
        "KvxFeatureIntGet(camera:DEV_1, \"Width\") -> 0",
        "KvxFeatureIntSet(camera:DEV_1, \"Width\", -8) -> -11",
        "KvxFeatureFloatSet(camera:DEV_1, \"ExposureTime\", 2500.5) -> 0",
        "KvxFeatureBoolSet(camera:DEV_1, \"ReverseX\", 1) -> 0",
        "KvxFeatureEnumSet(camera:DEV_1, \"PixelFormat\", null) -> -7",
        "KvxFeatureEnumAsString(camera:DEV_1, \"PixelFormat\", -1) -> -7",
        "KvxFeaturesList(camera:DEV_1, null, 0, 88) -> 0",
        "KvxFeatureStringGet(if:DEV_1, \"InterfaceID\", 4) -> -9",
        "KvxCaptureFrameWait(camera:DEV_1, null, 250) -> -17",
        "KvxMemoryRead(camera:DEV_1, 65536, 4) -> -17",
        "KvxCameraClose(ptr) -> -4",
        "KvxCameraClose(camera:DEV_1) -> -13",
        "KvxShutdown()",
        "KvxShutdown()",
    };
    EXPECT_EQ(sdk.Journal(), expected);

    // The file has the same lines, written as they happened.
    std::string joined;
    // The file ends each line with a newline, the last one included.
    for (const std::string& line : expected) joined += line + "\n";
    EXPECT_EQ(ReadFile(file), joined);

    // Reading into a short buffer copies what fits and still tells the whole length.
    char shortBuffer[8];
    // The return value is the length of the whole journal even though 8 bytes take just 7
    // characters and the terminator. A caller can therefore ask for the length first and then
    // bring a buffer that fits.
    EXPECT_EQ(sdk.ReadJournal(shortBuffer, sizeof shortBuffer), joined.size());
    EXPECT_STREQ(shortBuffer, joined.substr(0, 7).c_str());
    sdk.ClearJournal();
    EXPECT_EQ(sdk.ReadJournal(nullptr, 0), 0u);
    sdk.Unload();
    // The error code overload keeps a failed clean-up from throwing and failing the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TEST_F(SimJournal, SwitchedOffRecordsNothingInMemoryOrFileUntilSwitchedOn) {
    ClearSimEnvironment();
    const std::string dir = UniqueTempDir("kvxsim-journal-");
    const std::string file = dir + "/journal.txt";
    platform::SetEnvironment("KVXSIM_JOURNAL", file.c_str());
    ASSERT_TRUE(sdk.Load());
    // The size argument numbers the calls 1, 2 and 3, so each line tells which call it came from.
    // The wrong size is reported (-8) even though the pointer is null too.
    sdk.KvxVersionQuery(nullptr, 1);
    sdk.SetJournal(0);
    sdk.KvxVersionQuery(nullptr, 2);
    sdk.KvxShutdown();
    // Faults still answer while the journal is off.
    sdk.InjectFault("KvxVersionQuery", nullptr, KvxErrorOther, 1);
    KvxVersionInfo version{};
    // The injected status proves that the fault was hit, yet the call appears in neither journal
    // because recording is still off.
    EXPECT_EQ(sdk.KvxVersionQuery(&version, sizeof version), KvxErrorOther);
    sdk.SetJournal(1);
    sdk.KvxVersionQuery(nullptr, 3);
    const std::vector<std::string> expected = {"KvxVersionQuery(1) -> -8", "KvxVersionQuery(3) -> -8"};
    // Switching on again continues the same journal: the first line is kept, and the calls made in
    // between are not added later.
    EXPECT_EQ(sdk.Journal(), expected);
    EXPECT_EQ(ReadFile(file), "KvxVersionQuery(1) -> -8\nKvxVersionQuery(3) -> -8\n");
    sdk.Unload();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// A journal file that takes no line (a full disk) is said once on stderr; the journal in memory
// still has every line.
TEST_F(SimJournal, AFileThatTakesNoLineIsSaidOnceAndMemoryKeepsEveryLine) {
    // On Linux, writes to /dev/full fail as if the disk had no space left. Other platforms lack
    // the device, so the test is skipped there.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ClearSimEnvironment();
    platform::SetEnvironment("KVXSIM_JOURNAL", "/dev/full");
    ASSERT_TRUE(sdk.Load());
    // The capture spans both calls. Each fails to reach the file, but the text compared below
    // holds the message once.
    testing::internal::CaptureStderr();
    sdk.KvxVersionQuery(nullptr, 1);
    sdk.KvxVersionQuery(nullptr, 2);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string message = "KvxSim: the journal file \"/dev/full\" could not be written; lines are missing\n";
    EXPECT_EQ(said, message);
    EXPECT_EQ(sdk.Journal(), (std::vector<std::string>{"KvxVersionQuery(1) -> -8", "KvxVersionQuery(2) -> -8"}));
    sdk.Unload();
}

TEST_F(SimJournal, KeepsOnlyTheNewestLines) {
    ClearSimEnvironment();
    ASSERT_TRUE(sdk.Load());
    // Goes 25 lines past the limit of 100000. The loop index is the size argument, so calls 0 to
    // 24 are dropped, the oldest line left is number 25 and the newest is 100024.
    constexpr uint32_t kCalls = 100000 + 25;
    for (uint32_t i = 0; i < kCalls; ++i) sdk.KvxVersionQuery(nullptr, i);
    const std::vector<std::string> journal = sdk.Journal();
    ASSERT_EQ(journal.size(), 100000u);
    EXPECT_EQ(journal.front(), "KvxVersionQuery(25) -> -8");
    EXPECT_EQ(journal.back(), "KvxVersionQuery(" + std::to_string(kCalls - 1) + ") -> -8");
}

TEST_F(SimFaults, HitByEntryOrFeatureForTheirCountAndLeaveOutputsAlone) {
    Start(BaseConfiguration());
    KvxHandle_t camera = Open("DEV_1");

    sdk.InjectFault("KvxFeatureIntGet", "Width", KvxErrorIO, 2);
    int64_t value = -1;
    EXPECT_EQ(sdk.KvxFeatureIntGet(camera, "Width", &value), KvxErrorIO);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(sdk.KvxFeatureIntGet(camera, "Height", &value), KvxErrorSuccess) << "another feature";
    EXPECT_EQ(sdk.KvxFeatureIntGet(camera, "Width", &value), KvxErrorIO);
    EXPECT_EQ(sdk.KvxFeatureIntGet(camera, "Width", &value), KvxErrorSuccess) << "both hits used";
    EXPECT_EQ(value, 1936);

    // A fault without a feature hits every call; an unlimited one stays until cleared, and a
    // faulted call does none of its work.
    sdk.InjectFault("KvxFeatureIntSet", nullptr, KvxErrorBusy, -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sdk.KvxFeatureIntSet(camera, i % 2 ? "Width" : "Height", 64), KvxErrorBusy);
    sdk.ClearFaults();
    sdk.ClearJournal();
    ASSERT_EQ(sdk.KvxFeatureIntGet(camera, "Height", &value), KvxErrorSuccess);
    EXPECT_EQ(value, 1216);
    EXPECT_EQ(sdk.KvxFeatureIntSet(camera, "Height", 64), KvxErrorSuccess);

    // Stacked in order; the delayed one lets its first match through.
    sdk.InjectFaultAfter("KvxCameraClose", nullptr, KvxErrorTimeout, 1, 1);
    sdk.InjectFault("KvxCameraClose", nullptr, KvxErrorOther, 1);
    EXPECT_EQ(sdk.KvxCameraClose(camera), KvxErrorOther);
    EXPECT_EQ(sdk.KvxCameraClose(camera), KvxErrorTimeout);
    EXPECT_EQ(sdk.KvxCameraClose(camera), KvxErrorSuccess);

    // Faults reach the calls that are refused before any start, and void entry points.
    sdk.KvxShutdown();
    sdk.InjectFault("KvxStartup", nullptr, KvxErrorResources, 1);
    EXPECT_EQ(sdk.KvxStartup(nullptr), KvxErrorResources);
    uint32_t found = 0;
    EXPECT_EQ(sdk.KvxCamerasList(nullptr, 0, &found, 80), KvxErrorApiNotStarted) << "the faulted start did not count";
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    sdk.InjectFault("KvxShutdown", nullptr, 0, 1);
    sdk.KvxShutdown();
    EXPECT_EQ(sdk.KvxCamerasList(nullptr, 0, &found, 80), KvxErrorSuccess) << "the faulted shutdown did nothing";
}

TEST_F(SimFaults, AConfigurationBringsItsFaultsAtLoad) {
    ClearSimEnvironment();
    ASSERT_TRUE(sdk.Load());
    // A fault without "times" stays in force, and "skip" lets that many matches through first.
    // These faults are in place before the start, so the first of them can hit KvxStartup itself.
    ASSERT_EQ(sdk.LoadConfiguration(R"({"faults": [
        {"entry": "KvxStartup", "status": -13, "times": 1},
        {"entry": "KvxFeatureStringGet", "feature": "TLVendorName", "status": -20},
        {"entry": "KvxCameraOpen", "feature": null, "status": -24, "times": 1, "skip": 1}],
      "cameras": [{"id": "A"}, {"id": "B"}]})"),
              0);
    EXPECT_EQ(sdk.KvxStartup(nullptr), KvxErrorOther);
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    KvxHandle_t camera = nullptr;
    EXPECT_EQ(sdk.KvxCameraOpen("A", 1, &camera), KvxErrorSuccess);
    // Opening A used up the skip, so the fault strikes here. Its single hit is then spent, and the
    // same call succeeds on the next line.
    EXPECT_EQ(sdk.KvxCameraOpen("B", 1, &camera), KvxErrorBusy);
    EXPECT_EQ(sdk.KvxCameraOpen("B", 1, &camera), KvxErrorSuccess);
    char text[64];
    uint32_t filled = 0;
    // The transport layer handle comes from the camera's info. The lambda keeps the info structure
    // local and hands out just the handle.
    const KvxHandle_t tl = [&] {
        KvxCameraInfo info{};
        sdk.KvxCameraInfoQuery("A", &info, sizeof info);
        return info.transportLayer;
    }();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sdk.KvxFeatureStringGet(tl, "TLVendorName", text, 64, &filled), KvxErrorIO);
    // Same entry point and same handle but another feature, so the lasting fault does not apply.
    EXPECT_EQ(sdk.KvxFeatureStringGet(tl, "TLID", text, 64, &filled), KvxErrorSuccess);
    // Installing another configuration replaces the configured faults, not the injected ones.
    sdk.InjectFault("KvxCamerasList", nullptr, KvxErrorTimeout, -1);
    ASSERT_EQ(sdk.LoadConfiguration(R"({"cameras": [{"id": "A"}]})"), 0);
    // The answer changes from the fault's status to KvxErrorNotFound: the call now gets through to
    // looking for the feature. The handle is asked for again, because a new configuration has been
    // installed.
    EXPECT_EQ(sdk.KvxFeatureStringGet(Info("A").transportLayer, "TLVendorName", text, 64, &filled), KvxErrorNotFound);
    EXPECT_EQ(sdk.KvxCamerasList(nullptr, 0, &filled, 80), KvxErrorTimeout);
}

// A delay is a slow call, not a failure: its hits pause and then work, for their count, and a
// thread paused in one holds none of the simulator's locks.
TEST_F(SimFaults, ADelayPausesItsCallsAndThenTheyWork) {
    ClearSimEnvironment();
    ASSERT_TRUE(sdk.Load());
    sdk.ClearFaults();
    sdk.ClearJournal();
    ASSERT_EQ(sdk.LoadConfiguration(R"({"faults": [
        {"entry": "KvxCamerasList", "status": -13, "times": 2, "skip": 1, "delay": 300}],
      "cameras": [{"id": "A"}, {"id": "B"}]})"),
              0);
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    uint32_t found = 0;
    ASSERT_EQ(sdk.KvxCamerasList(nullptr, 0, &found, 80), KvxErrorSuccess) << "let through by the skip";
    // A second thread's calls (faults, journal, configuration) pass while the first pauses.
    std::chrono::steady_clock::duration paused{};
    uint32_t pausedFound = 0;
    std::thread slow([&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(sdk.KvxCamerasList(nullptr, 0, &pausedFound, 80), KvxErrorSuccess) << "the status is not used";
        paused = std::chrono::steady_clock::now() - start;
    });
    KvxCameraInfo info{};
    EXPECT_EQ(sdk.KvxCameraInfoQuery("A", &info, sizeof info), KvxErrorSuccess);
    slow.join();
    EXPECT_GE(paused, std::chrono::milliseconds(300));
    EXPECT_EQ(pausedFound, 2u) << "the paused call did its work";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sdk.KvxCamerasList(nullptr, 0, &found, 80), KvxErrorSuccess);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300)) << "the second hit";
    EXPECT_EQ(found, 2u);
    const std::vector<std::string> journal = sdk.Journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "KvxCamerasList(null, 0, 80) -> 0"), 3) << journal.size();
    EXPECT_NE(sdk.LoadConfiguration(R"({"faults": [{"entry": "KvxStartup", "delay": -1}]})"), 0);
}

TEST(SimSession, StartsAreCountedAndTheLastShutdownStopsTheWorker) {
    ClearSimEnvironment();
    Sdk sdk;
    ASSERT_TRUE(sdk.Load());
    uint32_t found = 0;
    // The listing serves as the probe for a running SDK, since it is refused while no start
    // counts.
    auto started = [&] { return sdk.KvxCamerasList(nullptr, 0, &found, 80) == KvxErrorSuccess; };

    // The configuration makes the start itself fail with -14. A failed start must not count, which
    // the probe confirms.
    ASSERT_EQ(sdk.LoadConfiguration(R"({"startupStatus": -14, "cameras": [{"id": "A"}]})"), 0);
    EXPECT_EQ(sdk.KvxStartup(nullptr), KvxErrorResources);
    EXPECT_FALSE(started());
    sdk.KvxShutdown();  // nothing to stop: harmless
    ASSERT_EQ(sdk.LoadConfiguration(R"({"cameras": [{"id": "A"}]})"), 0);

    // Two starts need two shutdowns. The first one below must change nothing for the camera that
    // is open.
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    KvxHandle_t camera = nullptr;
    ASSERT_EQ(sdk.KvxCameraOpen("A", 1, &camera), KvxErrorSuccess);
    sdk.KvxShutdown();
    EXPECT_TRUE(started());
    // A second open is refused while the camera is held, so this refusal shows that the camera
    // survived.
    EXPECT_EQ(sdk.KvxCameraOpen("A", 1, &camera), KvxErrorInvalidAccess) << "still open after the first shutdown";
    sdk.KvxShutdown();
    EXPECT_FALSE(started());
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxCameraOpen("A", 1, &camera), KvxErrorSuccess) << "the last shutdown closed it";
    sdk.KvxShutdown();

    // Repeats the full start and stop, so each round has to begin again from a count of 0.
    for (int cycle = 0; cycle < 20; ++cycle) {
        ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess) << cycle;
        sdk.KvxShutdown();
    }
    EXPECT_FALSE(started());

    // With every worker gone nothing keeps the library loaded: loaded again, it starts afresh.
    sdk.Unload();
    // The calls above left lines in the journal. An empty one after loading therefore means the
    // library really was unloaded and its state is new.
    bool fresh = false;
    // The library may take a moment to go away, so up to 200 tries with pauses of 10 milliseconds
    // allow it about two seconds.
    for (int attempt = 0; attempt < 200 && !fresh; ++attempt) {
        Sdk again;
        ASSERT_TRUE(again.Load());
        // The journal is read before any other SDK call, as a recorded call would put a line in it
        // and spoil the check.
        fresh = again.ReadJournal(nullptr, 0) == 0;
        // Each try gives up its own load, or it would itself keep the library in memory for the
        // next one.
        again.Unload();
        if (!fresh) platform::SleepMilliseconds(10);
    }
    EXPECT_TRUE(fresh) << "the library stayed loaded after the last shutdown";
}

}  // namespace
}  // namespace simtest
