// Frames arriving on the SDK's delivery thread: stored, given back, or dropped.
#include "tests/adapter/frame_fixture.h"

using harness::CountContaining;
using harness::ExpectInOrder;
using harness::FindLine;

namespace frametest {
namespace {

// Appears as 4294967280 in the log lines. It lies 16 below 2^32, so the few frames of these tests
// stay within 32 bits.
constexpr uint64_t kFirstFrameId = 0xFFFFFFF0ull;

using FrameReceptionTest = FrameTest;

TEST_F(FrameReceptionTest, CompleteFrameIsStoredWithItsBufferFrameIdAndTimestamp) {
    HandOut({FrameCamera()});
    ASSERT_EQ(Start(0), 0u);
    ASSERT_TRUE(WaitForImage(0));
    EXPECT_NE(FindLine(Log(),
                       "FrameReceivedCallback: Frame stored in FIFO. channelID=0, BufferID=0, "
                       "FrameID=4294967280, Frame timestamp=4294901760"),
              -1);
    // Starting again without a stop brings one more frame. The first one has not been fetched, so
    // its record is still taken and the new frame lands in the next, BufferID 1.
    ASSERT_EQ(Start(0), 0u);
    EXPECT_TRUE(WaitForLog("FrameReceivedCallback: Frame stored in FIFO. channelID=0, BufferID=1, FrameID=4294967281"));
}

TEST_F(FrameReceptionTest, IncompleteFramesAreCountedGivenBackAndNeverSeen) {
    FrameCamera camera;
    // Every second frame is incomplete: of the four frames below, the first and third are
    // complete, the second and fourth are not.
    camera.capture = R"("incompleteEvery": 2)";
    HandOut({camera});
    ASSERT_EQ(Start(0), 0u) << text.str();
    // Cleared after the first start, whose frame is complete, so that buffers queued by that start
    // are not mistaken for give-backs.
    sim.ClearJournal();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Start(0), 0u) << text.str();
    // Waiting for an image would already succeed with the first frame; the exact counts below need
    // all four callbacks.
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 4));
    EXPECT_EQ(CountContaining(Log(), "FrameReceivedCallback: Frame incomplete (-19). Requeueing..."), 2u);
    EXPECT_EQ(CountContaining(sim.Journal(), "KvxCaptureFrameQueue(camera:DEV_QG0001, ptr, ptr) -> 0"), 2u)
        << "each given back at once";

    ImageBuffer image(64 * 48);
    uint32_t status = 0;
    // Incomplete frames use up an ID as well, so the second image the host gets is the one two IDs
    // on.
    for (uint64_t id : {kFirstFrameId, kFirstFrameId + 2}) {
        ASSERT_EQ(Fetch(0, image.get(), status), 0u);
        EXPECT_EQ(image.Image(), Pattern(id, 64 * 48)) << "frame " << id;
    }
    EXPECT_EQ(ImageStatus(0), kImageStatusEmpty);
    ASSERT_EQ(Stop(0), 0u);
    // Both complete frames were fetched before the stop, yet they still count: the report covers
    // what was received, not what is left in the queue.
    EXPECT_NE(FindLine(Log(), "StopAcquisition. channelID=0 FramesReceived=4 (Complete=2, Incomplete=2)"), -1);
}

TEST_F(FrameReceptionTest, FailedGiveBackOfAnIncompleteFrameIsLogged) {
    FrameCamera camera;
    camera.capture = R"("incompleteEvery": 1)";
    HandOut({camera});
    ASSERT_EQ(Start(0), 0u);
    // Set after the first start, so that queueing done by that start does not use up the fault.
    // Both frames are incomplete, and whichever give-back meets it, one error line is expected.
    sim.InjectFault("KvxCaptureFrameQueue", nullptr, -12, 1);
    ASSERT_EQ(Start(0), 0u);
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 2));
    EXPECT_EQ(CountContaining(Log(), "FrameReceivedCallback: Error while requeueing, Reason=KvxErrorTimeout (-12)"),
              1u);
}

// A host that never fetches: every record ends up in the queue, and the camera has nothing left
// to fill until the host gives one back.
TEST_F(FrameReceptionTest, NoFrameIsStoredBeyondTheRecordsUntilTheHostFetches) {
    FrameCamera camera;
    camera.trigger = "";  // free run, as fast as buffers come back
    // One byte more than 1 MiB. With this payload the channel works with 8 records, the number all
    // the counts below rest on.
    camera.features = R"({"name": "PayloadSize", "type": "Int", "value": 1048577},)";
    HandOut({camera});
    ASSERT_EQ(Start(0), 0u);
    ASSERT_TRUE(WaitForLog("Frame stored in FIFO", 8));
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 8));
    // The waits above also pass with more than eight, so the exact counts are what prove that the
    // camera paused.
    EXPECT_EQ(sim.FrameCounters("DEV_QG0001").produced, 8u) << "no buffer, no frame";
    EXPECT_EQ(CountContaining(Log(), "Frame stored in FIFO"), 8u);

    ImageBuffer image(64 * 48);
    uint32_t status = 0;
    // Fetching gives one record back, which lets the camera produce exactly one more frame.
    ASSERT_EQ(Fetch(0, image.get(), status), 0u);
    EXPECT_EQ(image.Image(), Pattern(kFirstFrameId, 64 * 48)) << "the oldest first, never replaced";
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 9));
    EXPECT_EQ(CountContaining(Log(), "Frame stored in FIFO"), 9u);
    // 4294967288 is the first ID plus 8, the ninth frame. It arrives in buffer 0, the one that
    // held the oldest frame until the fetch.
    EXPECT_NE(FindLine(Log(), "BufferID=0, FrameID=4294967288"), -1) << "the record given back came back";
}

// A camera faster than its host fetches: while every record waits in the channel's queue, the
// frames the camera makes find no buffer and are lost, yet its clock goes on. The host sees the
// gap in the frame IDs (the pattern's first byte) and time stamps one period apart across it.
TEST_F(FrameReceptionTest, FramesLostForWantOfARecordKeepTheCameraClock) {
    FrameCamera camera;
    camera.trigger = "";                      // free run ...
    camera.capture = R"("frameRate": 1000)";  // ... at one frame a millisecond
    HandOut({camera});
    ASSERT_EQ(Start(0), 0u) << text.str();
    ASSERT_TRUE(WaitForLog("Frame stored in FIFO", 8));
    for (int i = 0; i < 5000 && sim.FrameCounters("DEV_QG0001").lostNoBuffer < 3; ++i) platform::SleepMilliseconds(1);
    ASSERT_GE(sim.FrameCounters("DEV_QG0001").lostNoBuffer, 3u);
    // Every record is full now: the images held, and two made after the host gave records back.
    const size_t held = CountContaining(Log(), "Frame stored in FIFO");

    struct Seen {
        uint8_t idByte;
        uint64_t timestamp;
    };
    std::vector<Seen> seen;
    ImageBuffer image(64 * 48);
    for (size_t i = 0; i < held + 2; ++i) {
        ASSERT_TRUE(WaitForImage(0)) << "image " << i;
        ImageAttributes attributes = {};
        attributes.layoutLevel = kTimestampLayoutLevel + 1;
        uint32_t status = 0;
        ASSERT_EQ(Attributes(0, attributes, status), 0u) << text.str();
        ASSERT_EQ(Fetch(0, image.get(), status), 0u) << text.str();
        seen.push_back({image.get()[0], attributes.timestamp});
    }
    ASSERT_EQ(Stop(0), 0u) << text.str();

    bool gap = false;
    for (size_t i = 1; i < seen.size(); ++i) {
        const uint64_t periods = (seen[i].timestamp - seen[i - 1].timestamp) / 1000000u;
        EXPECT_EQ(seen[i].timestamp - seen[i - 1].timestamp, periods * 1000000u) << "image " << i << ": off the grid";
        EXPECT_EQ(static_cast<uint8_t>(seen[i].idByte - seen[i - 1].idByte), static_cast<uint8_t>(periods))
            << "image " << i << ": one frame ID a period";
        gap = gap || periods > 1;
    }
    EXPECT_TRUE(gap) << "the frames lost while the records were full leave a gap";
    const KvxSimFrameCounters counters = sim.FrameCounters("DEV_QG0001");
    EXPECT_GE(counters.lostNoBuffer, 3u);
    EXPECT_EQ(counters.lost, counters.lostNoBuffer + counters.lostLate);
    EXPECT_EQ(counters.produced, counters.delivered + counters.incomplete + counters.lost);
}

// A stop whose "AcquisitionStop" did not reach the camera (the fault answers success without
// running it) and whose capture end failed: the camera goes on sending.
TEST_F(FrameReceptionTest, FramesAfterTheStopAreDropped) {
    FrameCamera camera;
    // With a hardware trigger the start alone brings no frame, so the test decides how many arrive
    // before and after the stop.
    camera.trigger = "Line0";
    camera.capture = R"("incompleteEvery": 2)";
    HandOut({camera});
    ASSERT_EQ(Start(0), 0u) << text.str();
    ASSERT_EQ(sim.FireLineEdge("DEV_QG0001", "Line0"), 1);
    // The first frame must be stored before the stop; otherwise it could be dropped too and the
    // counts below would shift.
    ASSERT_TRUE(WaitForImage(0));
    sim.InjectFault("KvxFeatureCommandRun", "AcquisitionStop", 0, 1);
    sim.InjectFault("KvxCaptureEnd", nullptr, -13, 1);
    // The stop reports the failed capture end to the host, but the channel counts as stopped and
    // later frames are refused.
    ASSERT_EQ(Stop(0), 1u);

    ASSERT_EQ(sim.FireLineEdge("DEV_QG0001", "Line0"), 1);  // incomplete
    ASSERT_EQ(sim.FireLineEdge("DEV_QG0001", "Line0"), 1);
    // One frame from before the stop plus the two after it.
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 3));
    const std::vector<std::string> log = Log();
    const std::string dropped =
        "FrameReceivedCallback: ERROR. We received a frame callback after StopAcquistion was called. We drop this "
        "frame and do not queue it again. Camera=0x";
    // Both late frames get this message, the complete and the incomplete one. The incomplete one
    // adds a line of its own, which has to follow its drop message and precede that of the next
    // frame.
    EXPECT_EQ(CountContaining(log, dropped), 2u);
    EXPECT_EQ(CountContaining(log, "\tFrameReceivedCallback Frame incomplete."), 1u);
    ExpectInOrder(log, {dropped, "\tFrameReceivedCallback Frame incomplete.", dropped});
    EXPECT_EQ(CountContaining(log, "Requeueing"), 0u) << "dropped frames are not given back";
    EXPECT_EQ(CountContaining(log, "Frame stored in FIFO"), 1u);
}

TEST_F(FrameReceptionTest, HardwareEdgesFollowTheTriggerActivation) {
    FrameCamera camera;
    camera.trigger = "Line0";
    HandOut({camera});
    ASSERT_EQ(Start(0), 0u);
    EXPECT_EQ(sim.FireLineEdge("DEV_QG0001", "Line1"), 0) << "another line";
    EXPECT_EQ(sim.FireLineEdge("DEV_QG0001", "Line0", false), 0) << "a falling edge";
    // Changed while the channel is acquiring; the simulator follows it from the next edge on,
    // without another start.
    ASSERT_EQ(sim.SetEnum("DEV_QG0001", "TriggerActivation", "FallingEdge"), 0);
    EXPECT_EQ(sim.FireLineEdge("DEV_QG0001", "Line0", true), 0);
    EXPECT_EQ(sim.FireLineEdge("DEV_QG0001", "Line0", false), 1);
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 1));
    // Five edges were fired and one matched line and direction. The total confirms that the edges
    // answered with 0 made no frame.
    EXPECT_EQ(sim.FrameCounters("DEV_QG0001").produced, 1u);
}

}  // namespace
}  // namespace frametest
