// The exported entry: initialisation for channel 0, enumeration into the camera table, hand-out.
#include <filesystem>
#include <fstream>

#include "host/common_params.h"

#include "platform/support/support.h"
#include "tests/adapter/adapter_fixture.h"

using harness::ConfigJson;
using harness::CountContaining;
using harness::ExpectInOrder;
using harness::HostDescriptor;
using harness::SimCamera;

namespace {

// Tests drive the adapter through `host.GetVideoChannel` and judge each call by its return value,
// the host's error text and the log. The simulated cameras have to be loaded before the call for
// channel 0, because that call starts the SDK and builds the camera table; calls for higher
// channels read the table it left.
class EntryTest : public AdapterTest {};

TEST_F(EntryTest, MachineWithoutCamerasEndsTheListAtChannelZero) {
    sim.LoadConfiguration(ConfigJson({}));
    HostDescriptor descriptor;
    // A result of 1 with the error text untouched is how the list of channels ends. The host has
    // to tell this from a failure, which returns 1 as well but writes a text.
    EXPECT_EQ(host.GetVideoChannel(0, descriptor), 1);
    EXPECT_TRUE(host.errorText.Untouched()) << host.errorText.str();
    ExpectInOrder(Log(), {"EnumCameras: Found 0 camera(s)", "GetVideoChannel: No further video channels found!"});
}

TEST_F(EntryTest, TwoCamerasAreTwoChannelsAndTheThirdEndsTheList) {
    sim.LoadConfiguration(ConfigJson({SimCamera(), SecondCamera()}));
    HostDescriptor first, second, third;
    EXPECT_EQ(host.GetVideoChannel(0, first), 0);
    EXPECT_EQ(first->status, 0);
    EXPECT_EQ(host.GetVideoChannel(1, second), 0);
    EXPECT_EQ(second->status, 0);
    EXPECT_EQ(host.GetVideoChannel(2, third), 1);
    EXPECT_TRUE(host.errorText.Untouched());
    // The cast keeps the comparison between signed values: 0xA5A5A5A5 does not fit a positive
    // `int32_t`, and `status` is compared as one.
    EXPECT_EQ(third->status, static_cast<int32_t>(0xA5A5A5A5)) << "a refused channel's descriptor is not written";

    const std::vector<std::string> log = Log();
    // The line for channel 0 is expected twice in this sequence, once before the SDK start and
    // once after the enumeration, because the first call initialises and then goes on to hand its
    // channel out. Channels 1 and 2 log no second initialisation, so the count below stays at 2.
    ExpectInOrder(
        log, {"#########################################", "KorvexVelmiraAdapter MODULE INITIALIZATION",
              "#########################################", "GetVideoChannel: Adapter version: V2.0.1.",
              "GetVideoChannel: Running as admin: ", "GetVideoChannel: Accessing channelID 0...",
              "GetKvxApiPath: KvxAPI path: " + harness::KorvexHome(), "InitializeAdapter",
              "InitializeAdapter: SUCCESS. Korvex V", "EnumCameras", "CAdapterData::Alloc(2)",
              "EnumCameras: Found 2 camera(s)", "GetVideoChannel: Accessing channelID 0...",
              "GetVideoChannel: Video channelID 0 found and initialized!", "GetVideoChannel: Accessing channelID 1...",
              "GetVideoChannel: Video channelID 1 found and initialized!",
              "GetVideoChannel: No further video channels found!"});
    EXPECT_EQ(CountContaining(log, "GetVideoChannel: Accessing channelID 0..."), 2u);
    EXPECT_EQ(log[0], "#########################################") << "the banner opens a fresh log";
}

TEST_F(EntryTest, ChannelsOutsideTheTableAreRefusedWithoutText) {
    sim.LoadConfiguration(ConfigJson({SimCamera()}));
    HostDescriptor descriptor;
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
    // With one camera the valid range is 0 to 0, so 1 is the first index past the end, and the
    // other values cover -1 and both limits of the type. The lowest value is written as a
    // subtraction because 2147483648 does not fit an int: the literal would get another type and
    // the list could not be deduced.
    for (int32_t channel : {-1, -2147483647 - 1, 1, 2147483647}) {
        HostDescriptor refused;
        EXPECT_EQ(host.GetVideoChannel(channel, refused), 1) << channel;
        EXPECT_TRUE(host.errorText.Untouched()) << channel;
    }
    // Four refusals give four lines; the successful call for channel 0 adds none.
    EXPECT_EQ(CountContaining(Log(), "GetVideoChannel: No further video channels found!"), 4u);
}

TEST_F(EntryTest, ChannelBeforeInitializationNamesTheSdkLibrary) {
    HostDescriptor descriptor;
    // No call for channel 0 came before, so there is no table to look in. Unlike a channel outside
    // an existing table, this refusal does write a text for the host.
    EXPECT_EQ(host.GetVideoChannel(1, descriptor), 1);
    EXPECT_EQ(host.errorText.str(),
              std::string("GetVideoChannel: ERROR while loading '") + platform::kSdkLibraryFile + "'.");
    EXPECT_FALSE(env.LogExists()) << "only channel 0 starts the log";
}

TEST_F(EntryTest, CameraPluggedInDuringEnumerationIsCountedAgain) {
    sim.LoadConfiguration(ConfigJson({SimCamera()}));
    SimCamera late = SecondCamera();
    // The SDK is asked twice, first for the number of cameras and then for the list. The second
    // camera appears between the two, so a table sized for 1 meets a list of 2.
    sim.AddCameraAfterNextCount(harness::CameraJson(late));
    HostDescriptor descriptor;
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
    HostDescriptor second;
    EXPECT_EQ(host.GetVideoChannel(1, second), 0) << "the late camera is a channel too";
    EXPECT_STREQ(second->serialNumber, "AR13-0002");
    const std::vector<std::string> log = Log();
    // Two allocations mean exactly one repeat: the table for 1 camera is freed before the one for
    // 2 is made, which the order below confirms.
    EXPECT_EQ(CountContaining(log, "CAdapterData::Alloc"), 2u);
    ExpectInOrder(log, {"CAdapterData::Alloc(1)", "CAdapterData::Free", "CAdapterData::Alloc(2)",
                        "EnumCameras: Found 2 camera(s)"});
}

TEST_F(EntryTest, EnumerationFailuresLeaveTheTableEmpty) {
    sim.LoadConfiguration(ConfigJson({SimCamera()}));
    // The fault strikes the first `KvxCamerasList` call, the one that counts, so it fails before
    // the number of cameras is known.
    sim.InjectFault("KvxCamerasList", nullptr, -20, 1);
    HostDescriptor descriptor;
    EXPECT_EQ(host.GetVideoChannel(0, descriptor), 1);
    EXPECT_TRUE(host.errorText.Untouched());
    // The counting call's message keeps its odd spacing: the log's readers search for it as it is.
    ExpectInOrder(Log(), {"EnumCameras: Error while enumerating cameras.Reason = KvxErrorIO(-20)",
                          "GetVideoChannel: No further video channels found!"});
}

TEST_F(EntryTest, FailedListingCallIsLoggedAndLeavesNoCameras) {
    sim.LoadConfiguration(ConfigJson({SimCamera(), SecondCamera()}));
    // One call is let through before the fault: the count of 2 succeeds and the table is
    // allocated, then the listing fails. The table must be freed again, or channel 0 would be
    // found in a table that was not filled.
    sim.InjectFaultAfter(1, "KvxCamerasList", nullptr, -13, 1);
    HostDescriptor descriptor;
    EXPECT_EQ(host.GetVideoChannel(0, descriptor), 1);
    EXPECT_TRUE(host.errorText.Untouched());
    ExpectInOrder(Log(),
                  {"CAdapterData::Alloc(2)", "EnumCameras: Error while enumerating cameras. Reason=KvxErrorOther (-13)",
                   "CAdapterData::Free", "GetVideoChannel: No further video channels found!"});
}

TEST_F(EntryTest, FailedStartupIsLoggedWithBothVersions) {
    sim.LoadConfiguration(ConfigJson({SimCamera()}, R"("startupStatus": -2)"));
    HostDescriptor descriptor;
    EXPECT_EQ(host.GetVideoChannel(0, descriptor), 1);
    EXPECT_TRUE(host.errorText.Untouched());
    const std::vector<std::string> log = Log();
    ExpectInOrder(log, {"InitializeAdapter", "InitializeAdapter: FAILED. Reason=KvxErrorApiNotStarted (-2). Korvex V",
                        "GetVideoChannel: No further video channels found!"});
    // A failed start ends the initialisation, so no enumeration is attempted and the table stays
    // empty.
    EXPECT_EQ(CountContaining(log, "EnumCameras"), 0u);
    EXPECT_NE(harness::FindLine(log, "ImageTransform V"), -1);
}

TEST_F(EntryTest, SecondInitializationStartsAFreshLogAndTable) {
    sim.LoadConfiguration(ConfigJson({SimCamera(), SecondCamera()}));
    HostDescriptor descriptor;
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
    ASSERT_EQ(host.GetVideoChannel(1, descriptor), 0);
    // Asking for channel 0 again initialises anew, even though both channels were already handed
    // out.
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
    EXPECT_EQ(descriptor->status, 0);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(log.front(), "#########################################");
    EXPECT_EQ(CountContaining(log, "MODULE INITIALIZATION"), 1u) << "the earlier entries were emptied away";
    // `log` was copied before the next request for channel 1, so a line for that channel could
    // come from nowhere but the first round.
    EXPECT_EQ(CountContaining(log, "channelID 1"), 0u);
    EXPECT_EQ(host.GetVideoChannel(1, descriptor), 0);
}

// A channel-0 call while a camera of the previous table is open: that camera is closed and the
// previous start ended before the new start, so that the SDK gives the camera to the new table.
TEST_F(EntryTest, SecondInitializationClosesTheOpenCamerasAndEndsThePreviousStart) {
    SimCamera camera;
    camera.streams = "plain";
    sim.LoadConfiguration(ConfigJson({camera}));
    HostDescriptor descriptor;
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
    CommonParams params{};
    params.exposure = 0.001;
    params.roiwidth = 640;
    params.roiheight = 480;
    // The setup leaves the camera open, which is the condition this test needs: the second
    // initialisation must find something to close.
    ASSERT_EQ(descriptor->SetupCommonParams(host.errorText.get(), 0, &params), 0u) << "the camera is open now";
    // Without this the journal would still hold the first `KvxStartup`, and the counts below would
    // see 2 starts against 1 shutdown.
    sim.ClearJournal();

    HostDescriptor again;
    ASSERT_EQ(host.GetVideoChannel(0, again), 0);
    EXPECT_EQ(again->status, 0) << "the camera opens for the new table";
    const std::vector<std::string> journal = sim.Journal();
    // The order matters: queue and frames are cleared while the camera is still open, and the
    // camera is closed before the shutdown that ends its session.
    ExpectInOrder(journal, {"KvxCaptureQueueFlush(camera:DEV_QG0001) -> 0", "KvxFrameRevokeAll(camera:DEV_QG0001) -> 0",
                            "KvxCameraClose(camera:DEV_QG0001) -> 0", "KvxShutdown()", "KvxStartup(null) -> 0",
                            "KvxCameraOpen(\"DEV_QG0001\", 1) -> 0"});
    EXPECT_EQ(CountContaining(journal, "KvxShutdown()"), 1u);
    EXPECT_EQ(CountContaining(journal, "KvxStartup("), 1u) << "starts and shutdowns in balance";
    ExpectInOrder(Log(), {"MODULE INITIALIZATION",
                          "GetVideoChannel: Camera CLOSED successfully. channelID 0 (QG-125M [DEV_QG0001])",
                          "InitializeAdapter: SUCCESS."});

    EXPECT_EQ(again->SetupCommonParams(host.errorText.get(), 0, &params), 0u) << "and is usable";
    EXPECT_EQ(host.Release(again, 0), 0u);
    // Releasing the one channel of the new table ends the SDK session too, so the second start
    // gets its shutdown.
    EXPECT_EQ(sim.Journal().back(), "KvxShutdown()");
}

// One setting of `KORVEX_HOME` and whether the adapter is expected to accept it as the SDK folder.
struct SdkHomeRow {
    const char* name;
    std::string home;  // empty with unset: the variable is removed
    bool unset;
    bool found;
};

TEST_F(EntryTest, SdkHomeIsLookedUpThroughKorvexHome) {
    const std::string file = harness::JoinPath(env.TempDir(), "not-a-folder");
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // lookup. It is a path that exists without being a folder.
    std::ofstream(file) << "x";
    const std::string home = harness::KorvexHome();
    const SdkHomeRow rows[] = {
        {"unset", "", true, false},
        {"empty", "", false, false},
        {"missing", harness::JoinPath(env.TempDir(), "nowhere"), false, false},
        {"a file", file, false, false},
        {"trailing separator", home + (OnWindows() ? "\\" : "/"), false, true},
    };
    sim.LoadConfiguration(ConfigJson({SimCamera()}));
    // The accepted row has to stay last: once it has started the adapter, a refusal could no
    // longer be compared with one before any start. Each call for channel 0 empties the log, so
    // the counts of 1 hold per row.
    for (const SdkHomeRow& row : rows) {
        platform::SetEnvironment("KORVEX_HOME", row.unset ? nullptr : row.home.c_str());
        HostDescriptor descriptor;
        const int32_t result = host.GetVideoChannel(0, descriptor);
        const std::vector<std::string> log = Log();
        if (row.found) {
            EXPECT_EQ(result, 0) << row.name;
            EXPECT_EQ(CountContaining(log, "GetKvxApiPath: KvxAPI path: "), 1u) << row.name;
        } else {
            EXPECT_EQ(result, 1) << row.name;
            EXPECT_EQ(CountContaining(log, "GetKvxApiPath: KvxAPI not found."), 1u) << row.name;
            // The folder is checked first; a refusal there stops the call before the SDK is
            // started.
            EXPECT_EQ(CountContaining(log, "InitializeAdapter"), 0u) << row.name;
        }
        // The first rows created nothing: the refusal names the SDK library, like before any start.
        if (!row.found && &row == &rows[0]) {
            EXPECT_EQ(host.errorText.str(),
                      std::string("GetVideoChannel: ERROR while loading '") + platform::kSdkLibraryFile + "'.");
        }
    }
}

TEST_F(EntryTest, SdkFolderThatCannotBeExaminedFailsTheCall) {
    // A symbolic link loop: its status query fails for another reason than absence.
    const std::string loop = harness::JoinPath(env.TempDir(), "loop");
    std::error_code failed;
    // The link points to itself. With the `error_code` overload a system that refuses links leads
    // to a skip instead of an exception.
    std::filesystem::create_symlink(loop, loop, failed);
    if (failed) GTEST_SKIP() << "no symbolic links here: " << failed.message();
    // Creating the link proves little by itself, so the status query is tried here first; the test
    // needs it to report an error.
    std::error_code probe;
    (void)std::filesystem::status(loop, probe);
    if (!probe) GTEST_SKIP() << "this file system resolves the loop";
    platform::SetEnvironment("KORVEX_HOME", loop.c_str());

    HostDescriptor descriptor;
    EXPECT_EQ(host.GetVideoChannel(0, descriptor), 1);
    // `rfind` with position 0 tests for a prefix. What follows it is the system's own wording,
    // which differs between platforms.
    EXPECT_EQ(host.errorText.str().rfind("GetVideoChannel: ERROR. Unexpected failure: ", 0), 0u)
        << host.errorText.str();
    EXPECT_NE(harness::FindLine(Log(), "GetVideoChannel: ERROR. Unexpected failure: "), -1);
    // The failure left no table, so 1 is the expected result; what counts is that the entry can be
    // called again.
    EXPECT_EQ(host.GetVideoChannel(1, descriptor), 1) << "the lock was released";
}

}  // namespace
