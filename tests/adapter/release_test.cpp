// Releasing channels and shutting the adapter down when no camera is open any more.
#include "tests/adapter/adapter_fixture.h"

using harness::ConfigJson;
using harness::CountContaining;
using harness::ExpectInOrder;
using harness::FindLine;
using harness::HostDescriptor;
using harness::SimCamera;

namespace {

// A camera whose close at channel opening fails once, so that it stays open afterwards, as if a
// channel operation had opened it.
SimCamera LeftOpen(SimCamera camera) {
    // The status a failing close reports. The number of failures is set apart from it, below, so
    // together they mean "fail so often, then succeed".
    camera.closeStatus = -13;
    // One failure only: the hand-out uses it up, so the close made by a later Release succeeds.
    camera.closeFailures = 1;
    return camera;
}

// Tests hand out channels, release them through the host and then compare the return value, the
// host's error text, the log and the SDK journal.
class ReleaseTest : public AdapterTest {
protected:
    // Opens the channels in ascending order, since channel 0 is the one that brings the adapter
    // up; a call for channel 1 alone is refused.
    void HandOut(const std::vector<SimCamera>& cameras) {
        sim.LoadConfiguration(ConfigJson(cameras));
        for (size_t i = 0; i < cameras.size(); ++i) {
            descriptors.emplace_back();
            ASSERT_EQ(host.GetVideoChannel(static_cast<int32_t>(i), descriptors.back()), 0);
            ASSERT_EQ(descriptors.back()->status, 0);
        }
        // Drops the SDK calls of start-up and opening, so that the journal shows just what the
        // test itself causes. The log is not cleared and still holds the opening's entries.
        sim.ClearJournal();
    }
    // Indexed by channelID: entry i came from the call for channel i.
    std::vector<HostDescriptor> descriptors;
};

TEST_F(ReleaseTest, LastOpenCameraShutsTheAdapterDown) {
    HandOut({LeftOpen(SimCamera()), LeftOpen(SecondCamera())});
    EXPECT_EQ(host.Release(descriptors[0], 0), 0u);
    std::vector<std::string> log = Log();
    EXPECT_NE(FindLine(log, "ReleaseVideoChannel: Camera CLOSED successfully. channelID 0 (QG-125M [DEV_QG0001])"), -1);
    EXPECT_EQ(CountContaining(log, "ShutdownAdapter"), 0u) << "channel 1 is still open";

    EXPECT_EQ(host.Release(descriptors[1], 1), 0u);
    log = Log();
    ExpectInOrder(log, {"ReleaseVideoChannel: channelID=1",
                        "ReleaseVideoChannel: Camera CLOSED successfully. channelID 1 (AR-1300C [DEV_AR0002])",
                        "ShutdownAdapter"});
    EXPECT_EQ(log.back(), "CAdapterData::Free") << "the table is freed and the log closed last";
    // Each camera is flushed, revoked and closed in that order, and the SDK goes down after the
    // last close.
    ExpectInOrder(
        sim.Journal(),
        {"KvxCaptureQueueFlush(camera:DEV_QG0001) -> 0", "KvxFrameRevokeAll(camera:DEV_QG0001) -> 0",
         "KvxCameraClose(camera:DEV_QG0001) -> 0", "KvxCaptureQueueFlush(camera:DEV_AR0002) -> 0",
         "KvxFrameRevokeAll(camera:DEV_AR0002) -> 0", "KvxCameraClose(camera:DEV_AR0002) -> 0", "KvxShutdown()"});
}

TEST_F(ReleaseTest, ReleasingTwiceFindsTheAdapterShutDown) {
    // With a single camera the first release is also the last one, so the second call meets an
    // adapter that is already down.
    HandOut({LeftOpen(SimCamera())});
    ASSERT_EQ(host.Release(descriptors[0], 0), 0u);
    EXPECT_EQ(host.Release(descriptors[0], 0), 1u);
    EXPECT_EQ(host.errorText.str(), "ReleaseVideoChannel: WARNING: Invalid class pointer.");

    HostDescriptor refused;
    // Channel 1 does not restart the adapter after a shutdown.
    EXPECT_EQ(host.GetVideoChannel(1, refused), 1);
    EXPECT_EQ(host.errorText.str(),
              std::string("GetVideoChannel: ERROR while loading '") + platform::kSdkLibraryFile + "'.");
}

TEST_F(ReleaseTest, ReleasingTwiceWhileAnotherCameraIsOpenChangesNothing) {
    HandOut({LeftOpen(SimCamera()), LeftOpen(SecondCamera())});
    ASSERT_EQ(host.Release(descriptors[0], 0), 0u);
    // Leaves only the second release's SDK calls to be checked.
    sim.ClearJournal();
    EXPECT_EQ(host.Release(descriptors[0], 0), 0u);
    EXPECT_TRUE(host.errorText.Untouched());
    EXPECT_TRUE(sim.Journal().empty()) << "nothing to close, nothing to shut down";
}

// These cameras close normally at opening, so none is open when channel 1 is released. That
// release shuts down at once, without channel 0 being released first.
TEST_F(ReleaseTest, NeverOpenedChannelShutsDownWithoutTouchingItsCamera) {
    HandOut({SimCamera(), SecondCamera()});
    EXPECT_EQ(host.Release(descriptors[1], 1), 0u);
    EXPECT_TRUE(host.errorText.Untouched());
    EXPECT_EQ(sim.Journal(), std::vector<std::string>{"KvxShutdown()"});
    ExpectInOrder(Log(), {"ShutdownAdapter", "CAdapterData::Free"});
}

TEST_F(ReleaseTest, ChannelOutsideTheTableIsRefused) {
    HandOut({SimCamera(), SecondCamera()});
    // With two cameras, 2 is the first id past the table and -1 lies below it. 1 << 40 has 32 zero
    // low bits, so an id cut to 32 bits would pass as channel 0.
    for (int64_t channel : {int64_t{2}, int64_t{-1}, int64_t{1} << 40}) {
        EXPECT_EQ(host.Release(descriptors[0], channel), 1u) << channel;
        EXPECT_EQ(host.errorText.str(),
                  "ReleaseVideoChannel: ERROR. Invalid channelID=" + std::to_string(channel) + ". Available cameras=2");
    }
    // No camera is open here, so a valid id would have shut the SDK down; a refused one must not
    // get that far.
    EXPECT_TRUE(sim.Journal().empty());
}

TEST_F(ReleaseTest, FailingCloseKeepsTheAdapterInitialized) {
    SimCamera stubborn = SimCamera();
    stubborn.closeStatus = -27;
    // The hand-out takes the first failure and the first Release the second, so the second Release
    // closes the camera.
    stubborn.closeFailures = 2;
    HandOut({stubborn});
    // A failed close still returns 0; it shows in the log alone.
    EXPECT_EQ(host.Release(descriptors[0], 0), 0u);
    std::vector<std::string> log = Log();
    EXPECT_NE(FindLine(log, "ReleaseVideoChannel: KvxCameraClose FAILED. channelID 0 (QG-125M [DEV_QG0001])"), -1);
    EXPECT_EQ(CountContaining(log, "ShutdownAdapter"), 0u);

    EXPECT_EQ(host.Release(descriptors[0], 0), 0u) << "the camera still counts as open and is closed now";
    ExpectInOrder(Log(), {"ShutdownAdapter", "CAdapterData::Free"});
}

TEST_F(ReleaseTest, FlushAndRevokeFailuresDoNotStopTheClose) {
    HandOut({LeftOpen(SimCamera())});
    // Injected after the hand-out, so that no call made during opening can use the faults up.
    sim.InjectFault("KvxCaptureQueueFlush", nullptr, -5, 1);
    sim.InjectFault("KvxFrameRevokeAll", nullptr, -4, 1);
    EXPECT_EQ(host.Release(descriptors[0], 0), 0u);
    ExpectInOrder(Log(), {"ReleaseVideoChannel: channelID=0. KvxCaptureQueueFlush FAILED.",
                          "ReleaseVideoChannel: channelID=0. KvxFrameRevokeAll FAILED.",
                          "ReleaseVideoChannel: Camera CLOSED successfully. channelID 0", "ShutdownAdapter"});
}

TEST_F(ReleaseTest, ChannelZeroAfterShutdownStartsAfresh) {
    HandOut({SimCamera()});
    ASSERT_EQ(host.Release(descriptors[0], 0), 0u);
    HostDescriptor again;
    ASSERT_EQ(host.GetVideoChannel(0, again), 0);
    EXPECT_EQ(again->status, 0);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(log.front(), "#########################################");
    EXPECT_EQ(CountContaining(log, "ShutdownAdapter"), 0u) << "a new log, not the old one continued";
    // The journal was cleared after the first start, so the one start-up counted belongs to the
    // second.
    EXPECT_EQ(CountContaining(sim.Journal(), "KvxStartup(null) -> 0"), 1u);
}

}  // namespace
