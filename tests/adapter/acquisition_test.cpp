// Starting and stopping acquisition: buffers, call sequences, failures and what they leave behind.
#include <set>

#include "host/common_params.h"
#include "tests/adapter/frame_fixture.h"

using harness::CountContaining;
using harness::ExpectInOrder;
using harness::FindLine;

namespace frametest {
namespace {

// Adds two views of the simulator's journal to the frame fixture. CountCalls tells how often a
// call was made, Sequence tells the order of the calls but folds repeats, so a test that cares
// about both has to ask both. Both read the whole journal since it was last cleared, which is why
// tests clear it before the step they examine.
class AcquisitionTest : public FrameTest {
protected:
    // Journal lines of calls of an entry point ("KvxFrameAnnounce"), or lines that begin with a
    // call's text ("KvxFeatureCommandRun(camera:DEV_1, ...").
    size_t CountCalls(const std::string& call) {
        // A bare name gets its opening parenthesis here, so that it cannot match a longer entry
        // point that begins with the same letters. A text that already has one is used as it
        // stands and may reach into the arguments and even the result.
        const std::string prefix = call.find('(') == std::string::npos ? call + "(" : call;
        size_t count = 0;
        // Searching backwards from position 0 can match nowhere but at the start of the line, so a
        // name that appears later in a line is not counted.
        for (const std::string& line : sim.Journal())
            if (line.rfind(prefix, 0) == 0) ++count;
        return count;
    }
    // The entry points of the journal without their arguments.
    std::vector<std::string> Sequence() {
        // Neighbouring calls of one entry point become one entry: sixteen KvxFrameAnnounce lines
        // in a row give a single name. Commands are exempt, so running the same command twice in a
        // row stays visible as two entries.
        std::vector<std::string> names;
        for (const std::string& line : sim.Journal()) {
            std::string name = line.substr(0, line.find('('));
            const size_t command = line.find("KvxFeatureCommandRun(camera:");
            // For a camera command the quoted name is kept, quotes included: a line that begins
            // with KvxFeatureCommandRun(camera:DEV_1, "AcquisitionStop") becomes
            // KvxFeatureCommandRun "AcquisitionStop". Without it a start could not be told from a
            // trigger.
            if (command == 0) name += " " + line.substr(line.find('"'), line.rfind('"') - line.find('"') + 1);
            if (names.empty() || names.back() != name || name.find("Command") != std::string::npos)
                names.push_back(name);
        }
        return names;
    }
};

// A camera that states its payload size itself instead of leaving it to follow from width and
// height. The text ends in a comma, so another entry has to come after it in the JSON list it is
// put into.
FrameCamera WithPayload(uint32_t payloadSize) {
    FrameCamera camera;
    camera.features = "{\"name\": \"PayloadSize\", \"type\": \"Int\", \"value\": " + std::to_string(payloadSize) + "},";
    return camera;
}

// Checks both sides of the two limits at which the number of records halves: up to 1048576 bytes
// there are 16, up to 8388608 there are 8, and one byte more gives 4.
TEST_F(AcquisitionTest, FrameCountFollowsThePayloadSize) {
    struct Row {
        uint32_t payloadSize;
        size_t frames;
    };
    for (const Row& row : {Row{1048576, 16}, Row{1048577, 8}, Row{8388608, 8}, Row{8388609, 4}}) {
        // The counts below are exact for each row, so they rely on the journal holding nothing of
        // the row before once the new camera is handed out.
        HandOut({WithPayload(row.payloadSize)});
        EXPECT_EQ(Start(0), 0u) << text.str();
        EXPECT_EQ(CountCalls("KvxFrameAnnounce"), row.frames) << row.payloadSize;
        EXPECT_EQ(CountCalls("KvxCaptureFrameQueue"), row.frames) << row.payloadSize;
    }
}

// Covers the two kinds of start in manual mode: the first prepares buffers, capture and camera, a
// repeat goes straight to the software trigger.
TEST_F(AcquisitionTest, ManualModePreparesOnceAndTriggersEveryStart) {
    HandOut({FrameCamera()});
    ASSERT_EQ(Start(0), 0u) << text.str();
    EXPECT_TRUE(text.Untouched());
    // The order matters: frames are announced and queued, and the capture runs, before the camera
    // is told to start, so that its first image finds a buffer waiting. The trigger comes last
    // because the camera has to be acquiring to answer it.
    const std::vector<std::string> first = {"KvxPayloadSizeGet",
                                            "KvxFeatureEnumGet",
                                            "KvxFeatureEnumAsInt",
                                            "KvxFrameAnnounce",
                                            "KvxCaptureStart",
                                            "KvxCaptureFrameQueue",
                                            "KvxFeatureCommandRun \"AcquisitionStart\"",
                                            "KvxFeatureCommandRun \"TriggerSoftware\""};
    EXPECT_EQ(Sequence(), first);
    // Sequence shows the announcements as one entry, so their number needs a check of its own.
    EXPECT_EQ(CountCalls("KvxFrameAnnounce"), 16u);
    ExpectInOrder(Log(), {"StartAcquisition: channelID=0", "AllocateVideoBuffers: channelID=0",
                          "AllocateVideoBuffers: Incoming video format: KvxPixelFormatMono8 Channel: 0 Camera: 0x",
                          "StartAcquisition: KvxFrameAnnounce success.",
                          "StartAcquisition: KvxCaptureStart success. ChannelID=0 Camera=0x",
                          "StartAcquisition: KvxCaptureFrameQueue success.",
                          "StartAcquisition: KvxFeatureCommandRun->AcquisitionStart success.",
                          "StartAcquisition: KvxFeatureCommandRun->TriggerSoftware success."});

    sim.ClearJournal();
    ASSERT_EQ(Start(0), 0u) << text.str();
    // The payload size is read again even on a repeat start, which is how a change of size is
    // noticed. Nothing is announced or queued, and neither the capture nor the camera is started a
    // second time.
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"KvxPayloadSizeGet", "KvxFeatureEnumGet", "KvxFeatureEnumAsInt",
                                                    "KvxFeatureCommandRun \"TriggerSoftware\""}));
    // Two callbacks in all, one for the trigger of each start.
    EXPECT_TRUE(WaitForCallbacks("DEV_QG0001", 2));
}

// The trigger fires, but for a camera whose frames are refused: no image of that start can come,
// so the start fails.
TEST_F(AcquisitionTest, FailedAcquisitionStartFailsTheStartThoughTheTriggerFired) {
    HandOut({FrameCamera()});
    sim.InjectFault("KvxFeatureCommandRun", "AcquisitionStart", -13, 1);
    EXPECT_EQ(Start(0), 1u);
    EXPECT_EQ(text.str(), "StartAcquisition: ERROR. AcquisitionStart failed. ChannelID=0. Reason=KvxErrorOther (-13).");
    EXPECT_NE(FindLine(Log(), "StartAcquisition: KvxFeatureCommandRun->TriggerSoftware success."), -1);
    // The command never ran on the camera: a later start in manual mode runs it again, and only
    // then is the camera's frame stored.
    sim.ClearJournal();
    EXPECT_EQ(Start(0), 0u) << text.str();
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"KvxPayloadSizeGet", "KvxFeatureEnumGet", "KvxFeatureEnumAsInt",
                                                    "KvxFeatureCommandRun \"AcquisitionStart\"",
                                                    "KvxFeatureCommandRun \"TriggerSoftware\""}));
    EXPECT_TRUE(WaitForImage(0));
    sim.ClearJournal();
    EXPECT_EQ(Start(0), 0u) << "admitted now: the command is not repeated";
    EXPECT_EQ(CountCalls("KvxFeatureCommandRun(camera:DEV_QG0001, \"AcquisitionStart\")"), 0u);
}

// A manual start asks for one image: when its trigger does not fire, none comes, so the start
// fails though "AcquisitionStart" ran; the camera stays admitted and the next start fires again.
TEST_F(AcquisitionTest, FailedTriggerFailsTheManualStartAndTheNextStartFiresAgain) {
    HandOut({FrameCamera()});
    sim.InjectFault("KvxFeatureCommandRun", "TriggerSoftware", -13, 1);
    EXPECT_EQ(Start(0), 1u);
    EXPECT_EQ(text.str(), "StartAcquisition: ERROR. TriggerSoftware failed. ChannelID=0. Reason=KvxErrorOther (-13).");
    EXPECT_NE(FindLine(Log(), "StartAcquisition: KvxFeatureCommandRun->AcquisitionStart success."), -1);
    sim.ClearJournal();
    EXPECT_EQ(Start(0), 0u) << text.str();
    EXPECT_EQ(CountCalls("KvxFeatureCommandRun(camera:DEV_QG0001, \"AcquisitionStart\")"), 0u);
    EXPECT_EQ(CountCalls("KvxFeatureCommandRun(camera:DEV_QG0001, \"TriggerSoftware\")"), 1u);
    EXPECT_TRUE(WaitForImage(0));
}

// A start that failed while queueing takes back the admission it made: else the next start's
// failed "AcquisitionStart" would find the camera admitted, take back nothing, and every later
// start in manual mode would skip the command for a camera that never acquires.
TEST_F(AcquisitionTest, FailedQueueingTakesBackItsAdmission) {
    HandOut({FrameCamera()});
    sim.InjectFaultAfter(2, "KvxCaptureFrameQueue", nullptr, -13, 1);
    ASSERT_EQ(Start(0), 1u);
    sim.InjectFault("KvxFeatureCommandRun", "AcquisitionStart", -13, 1);
    ASSERT_EQ(Start(0), 1u);
    sim.ClearJournal();
    EXPECT_EQ(Start(0), 0u) << text.str();
    EXPECT_EQ(CountCalls("KvxFeatureCommandRun(camera:DEV_QG0001, \"AcquisitionStart\")"), 1u);
    EXPECT_TRUE(WaitForImage(0));
}

// A start does not open the camera: with no handle to ask, it fails at the payload size and
// reports the failure of the allocation.
TEST_F(AcquisitionTest, StartOnANeverOpenedCameraFailsInTheAllocation) {
    FrameCamera closed;
    closed.leftOpen = false;
    HandOut({closed});
    EXPECT_EQ(Start(0), 1u);
    EXPECT_EQ(text.str(), "StartAcquisition: ERROR. AllocVideoBuffers failed.");
    ExpectInOrder(Log(), {"AllocateVideoBuffers: ERROR. Invalid channelID=0. Available cameras=1.",
                          "StartAcquisition: ERROR. AllocVideoBuffers failed."});
    // The whole journal is compared, so this also proves that nothing was announced, started or
    // cleaned up after the first refused call.
    EXPECT_EQ(sim.Journal(), std::vector<std::string>{"KvxPayloadSizeGet(null) -> -4"});
}

TEST_F(AcquisitionTest, RefusedStartsReportTheirChannel) {
    HandOut({FrameCamera()});
    // One below the range, one past its end, and 2^40, whose low 32 bits are all zero: cut down to
    // 32 bits it would pass as channel 0, so the check must be made on the full width.
    for (int64_t channel : {int64_t{-1}, int64_t{1}, int64_t{1} << 40}) {
        text.Reset();
        // The entry points are called directly on a valid channel's object, so that the channel
        // number passed in is the one thing wrong.
        EXPECT_EQ(Channel(0).StartAcquisition(text.get(), channel), 1u);
        EXPECT_EQ(text.str(),
                  "StartAcquisition: ERROR. Invalid channelID=" + std::to_string(channel) + ". Available cameras=1.");
        text.Reset();
        EXPECT_EQ(Channel(0).StopAcquisition(text.get(), channel), 1u);
        EXPECT_EQ(text.str(),
                  "StopAcquisition: ERROR. Invalid channelID=" + std::to_string(channel) + ". Available cameras=1.");
    }
    // The number is checked before the SDK is called at all, for the start and for the stop.
    EXPECT_TRUE(sim.Journal().empty());
}

TEST_F(AcquisitionTest, FailedQueueingEndsTheCaptureFlushesAndRevokes) {
    HandOut({FrameCamera()});
    // Lets two calls through and fails the third, so the clean-up has to deal with frames that are
    // already queued.
    sim.InjectFaultAfter(2, "KvxCaptureFrameQueue", nullptr, -13, 1);
    EXPECT_EQ(Start(0), 1u);
    // The text is compared whole, and this message ends with a line break that the other start
    // errors in these tests do not have.
    EXPECT_EQ(text.str(),
              "StartAcquisition: ERROR. KvxCaptureFrameQueue failed. ChannelID=0. Reason=KvxErrorOther (-13).\n");
    EXPECT_EQ(CountCalls("KvxCaptureFrameQueue"), 3u) << "the third failed, no fourth was tried";
    // The start is undone in reverse: the capture ends, the flush takes back the two queued
    // frames, and then the records can be revoked.
    ExpectInOrder(sim.Journal(),
                  {"KvxCaptureFrameQueue(camera:DEV_QG0001, ptr, ptr) -> -13", "KvxCaptureEnd(camera:DEV_QG0001) -> 0",
                   "KvxCaptureQueueFlush(camera:DEV_QG0001) -> 0", "KvxFrameRevokeAll(camera:DEV_QG0001) -> 0"});
    // The camera itself was never told to start, so there is no command to take back.
    EXPECT_EQ(CountCalls("KvxFeatureCommandRun"), 0u);

    sim.ClearJournal();
    EXPECT_EQ(Start(0), 0u) << "not started: the next start prepares again";
    EXPECT_EQ(CountCalls("KvxFrameAnnounce"), 16u);
    EXPECT_TRUE(WaitForImage(0));
}

TEST_F(AcquisitionTest, CleanUpFailuresAfterAFailedStartAreOnlyLogged) {
    HandOut({FrameCamera()});
    // Three records are announced before the fourth is refused, so there is something to revoke,
    // and the revocation fails as well.
    sim.InjectFaultAfter(3, "KvxFrameAnnounce", nullptr, -14, 1);
    sim.InjectFault("KvxFrameRevokeAll", nullptr, -4, 1);
    EXPECT_EQ(Start(0), 1u);
    // The host's text keeps the failure that caused the clean-up. What goes wrong during the
    // clean-up must not replace it and goes to the log.
    EXPECT_EQ(text.str(),
              "StartAcquisition: ERROR. KvxFrameAnnounce failed. ChannelID=0. Reason=KvxErrorResources (-14).");
    EXPECT_NE(
        FindLine(Log(),
                 "StartAcquisition: ERROR. KvxFrameRevokeAll failed. ChannelID=0. Reason=KvxErrorBadHandle (-4)."),
        -1);

    // This second round runs on the same channel, without a new camera in between. One frame is
    // queued before the failure, then both the capture end and the flush are refused.
    sim.InjectFaultAfter(1, "KvxCaptureFrameQueue", nullptr, -13, 1);
    sim.InjectFault("KvxCaptureEnd", nullptr, -5, 1);
    sim.InjectFault("KvxCaptureQueueFlush", nullptr, -5, 1);
    sim.ClearJournal();
    EXPECT_EQ(Start(0), 1u);
    // Both messages appear, so a refused capture end does not keep the flush from being tried.
    ExpectInOrder(
        Log(),
        {"StartAcquisition: ERROR. KvxCaptureEnd failed. ChannelID=0. Reason=KvxErrorDeviceNotOpen (-5).",
         "StartAcquisition: ERROR. KvxCaptureQueueFlush failed. ChannelID=0. Reason=KvxErrorDeviceNotOpen (-5)."});
    EXPECT_EQ(CountCalls("KvxFrameRevokeAll"), 0u) << "a failed flush goes no further";
    EXPECT_EQ(text.str(),
              "StartAcquisition: ERROR. KvxCaptureFrameQueue failed. ChannelID=0. Reason=KvxErrorOther (-13).\n");
}

// A failed capture start gives back what it announced, so that a payload change after it does
// not refuse the next start for records the SDK no longer needs.
TEST_F(AcquisitionTest, FailedCaptureStartRevokesWhatItAnnounced) {
    HandOut({FrameCamera()});
    sim.InjectFault("KvxCaptureStart", nullptr, -20, 1);
    EXPECT_EQ(Start(0), 1u);
    EXPECT_EQ(text.str(), "StartAcquisition: ERROR. KvxCaptureStart failed. ChannelID=0. Reason=KvxErrorIO (-20).");
    // The records had been announced before the capture start failed; giving them back is the last
    // call this start makes.
    EXPECT_EQ(Sequence().back(), "KvxFrameRevokeAll");
    // Width 72 at height 48 makes 3456 bytes where 64 by 48 had 3072. Had the records still
    // counted as held by the SDK, the next start would be refused for the changed size.
    ASSERT_EQ(sim.SetInt("DEV_QG0001", "Width", 72), 0);
    sim.ClearJournal();
    EXPECT_EQ(Start(0), 0u) << text.str();
    EXPECT_EQ(CountCalls("KvxFrameAnnounce"), 16u);
    EXPECT_TRUE(WaitForImage(0));
}

TEST_F(AcquisitionTest, StopEndsCaptureAndReportsTheCounters) {
    FrameCamera camera;
    camera.capture = R"("incompleteEvery": 3)";
    HandOut({camera});
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Start(0), 0u) << text.str();
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 3));
    sim.ClearJournal();
    EXPECT_EQ(Stop(0), 0u) << text.str();
    EXPECT_TRUE(text.Untouched());
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"KvxFeatureCommandRun \"AcquisitionStop\"", "KvxCaptureEnd",
                                                    "KvxCaptureQueueFlush", "KvxFrameRevokeAll"}));
    ExpectInOrder(Log(), {"StopAcquisition: channelID=0", "StopAcquisition. channelID=0 Camera: 0x",
                          "StopAcquisition. channelID=0 FramesReceived=3 (Complete=2, Incomplete=1)"});
    // The simulator serves no stream counters: nothing more is asked (the calls above) or logged.
    EXPECT_EQ(FindLine(Log(), "MissingPackets="), -1);
    EXPECT_EQ(ImageStatus(0), kImageStatusEmpty) << "the stored frames are discarded";

    EXPECT_EQ(Stop(0), 0u);
    EXPECT_NE(FindLine(Log(), "StopAcquisition. channelID=0 FramesReceived=0 (Complete=0, Incomplete=0)"), -1);
    sim.ClearJournal();
    EXPECT_EQ(Start(0), 0u) << "a start after a stop prepares again";
    EXPECT_EQ(CountCalls("KvxFrameAnnounce"), 16u);
    EXPECT_TRUE(WaitForImage(0));
}

// When the camera refuses the stop command, the channel stays as it was: capture running, records
// announced, stored frame ready to fetch.
TEST_F(AcquisitionTest, RefusedStopChangesNothing) {
    HandOut({FrameCamera()});
    ASSERT_EQ(Start(0), 0u);
    ASSERT_TRUE(WaitForImage(0));
    sim.InjectFault("KvxFeatureCommandRun", "AcquisitionStop", -6, 1);
    sim.ClearJournal();
    EXPECT_EQ(Stop(0), 1u);
    EXPECT_EQ(
        text.str(),
        "StopAcquisition: ERROR. AcquisitionStop command failed. channelID=0. Reason=KvxErrorInvalidAccess (-6).");
    EXPECT_EQ(sim.Journal().size(), 1u) << "nothing after the refused command";
    EXPECT_EQ(ImageStatus(0), kImageStatusReady) << "the stored frame is still there";
    ASSERT_EQ(Start(0), 0u) << "still started and admitted: the next frame is stored too";
    // Waits for the second such line because the frame stored before the refused stop has already
    // left one in the log.
    ASSERT_TRUE(WaitForLog("FrameReceivedCallback: Frame stored in FIFO", 2));
}

// Fails each of the three steps after the stop command in turn. The camera has then been told to
// stop, but the channel must still count as started.
TEST_F(AcquisitionTest, StopStepFailuresEndTheStopWhereTheyHappen) {
    struct Row {
        const char* entryPoint;
        const char* text;
        const char* camera;  // a configuration of its own per row: a new camera, left open again
    };
    for (const Row& row :
         {Row{"KvxCaptureEnd", "StopAcquisition: ERROR. KvxCaptureEnd failed. channelID=0. Reason=KvxErrorIO (-20).",
              "DEV_1"},
          Row{"KvxCaptureQueueFlush",
              "StopAcquisition: ERROR. KvxCaptureQueueFlush failed. channelID=0. Reason=KvxErrorIO (-20).", "DEV_2"},
          Row{"KvxFrameRevokeAll",
              "StopAcquisition: ERROR. KvxFrameRevokeAll failed. channelID=0. Reason=KvxErrorIO (-20).", "DEV_3"}}) {
        FrameCamera camera;
        camera.id = row.camera;
        HandOut({camera});
        ASSERT_EQ(Start(0), 0u);
        ASSERT_TRUE(WaitForImage(0));
        sim.InjectFault(row.entryPoint, nullptr, -20, 1);
        EXPECT_EQ(Stop(0), 1u) << row.entryPoint;
        EXPECT_EQ(text.str(), row.text);
        EXPECT_EQ(ImageStatus(0), kImageStatusReady) << row.entryPoint << ": the queue stays as it was";
        // From here the journal shows how the next start resumes: the records are still there, so
        // none is announced, but new frames are no longer admitted, so the start command has to
        // run once more, which a plain repeat start in manual mode skips.
        sim.ClearJournal();
        EXPECT_EQ(Start(0), 0u) << row.entryPoint << ": still started, refused: the command runs again";
        EXPECT_EQ(CountCalls("KvxFrameAnnounce"), 0u) << row.entryPoint;
        EXPECT_EQ(CountCalls("KvxFeatureCommandRun(camera:" + std::string(row.camera) + ", \"AcquisitionStart\")"), 1u)
            << row.entryPoint;
    }
}

TEST_F(AcquisitionTest, PayloadGrowthBetweenStopAndStartHalvesTheRecords) {
    FrameCamera camera;
    // At one byte per pixel 1024 by 1024 is 1048576 bytes, the largest payload that still gets
    // sixteen records.
    camera.width = 1024;
    camera.height = 1024;
    HandOut({camera});
    ASSERT_EQ(Start(0), 0u) << text.str();
    EXPECT_EQ(CountCalls("KvxFrameAnnounce"), 16u);
    ASSERT_TRUE(WaitForImage(0));
    ASSERT_EQ(Stop(0), 0u);
    // One more row makes 1049600 bytes, just over the limit, so the next start needs eight larger
    // records. It is allowed to replace them because the stop gave the old ones back.
    ASSERT_EQ(sim.SetInt("DEV_QG0001", "Height", 1025), 0);
    sim.ClearJournal();
    ASSERT_EQ(Start(0), 0u) << text.str();
    EXPECT_EQ(CountCalls("KvxFrameAnnounce"), 8u);
    ASSERT_TRUE(WaitForImage(0));
    EXPECT_EQ(sim.FrameCounters("DEV_QG0001").incomplete, 0u) << "every buffer holds the larger frame";
    ImageBuffer image(1024 * 1025);
    uint32_t status = 0;
    ASSERT_EQ(Fetch(0, image.get(), status), 0u);
    // The comparison covers all 1024 * 1025 bytes and so includes the row that was added; a record
    // of the old size could not have held it.
    EXPECT_EQ(image.Image(), Pattern(0xFFFFFFF1ull, 1024 * 1025));
}

// Records the SDK holds must not be resized or freed under it: the start is refused, before any
// record is touched, until a stop (or a successful clean-up) gave them back.
TEST_F(AcquisitionTest, PayloadChangeWhileTheSdkHoldsTheRecordsIsRefused) {
    struct Row {
        const char* camera;
        const char* held;  // how the records came to be held
        int64_t width, height;
    };
    for (const Row& row :
         {Row{"DEV_1", "started", 72, 48}, Row{"DEV_2", "started", 1024, 1025}, Row{"DEV_4", "flush failed", 72, 48}}) {
        FrameCamera camera;
        camera.id = row.camera;
        camera.capture = R"("lockedWhileStreaming": [])";  // a camera that lets its size change while it streams
        HandOut({camera});
        const std::string held = row.held;
        if (held == "flush failed") {
            sim.InjectFaultAfter(2, "KvxCaptureFrameQueue", nullptr, -13, 1);
            sim.InjectFault("KvxCaptureQueueFlush", nullptr, -20, 1);
        }
        ASSERT_EQ(Start(0), held == "started" ? 0u : 1u) << held;
        const uint64_t framesBefore = held == "started" ? 1 : 0;
        ASSERT_TRUE(WaitForCallbacks(row.camera, framesBefore));
        ASSERT_EQ(sim.SetInt(row.camera, "Width", row.width), 0);
        ASSERT_EQ(sim.SetInt(row.camera, "Height", row.height), 0);
        sim.ClearJournal();
        EXPECT_EQ(Start(0), 1u) << held;
        EXPECT_EQ(text.str(), "StartAcquisition: ERROR. AllocVideoBuffers failed.") << held;
        const std::string why = "AllocateVideoBuffers: ERROR. channelID=0. The payload size changed to " +
                                std::to_string(row.width * row.height) +
                                " bytes while the SDK holds the frame buffers. Stop the acquisition first.";
        EXPECT_NE(FindLine(Log(), why), -1) << held;
        EXPECT_EQ(sim.Journal(),
                  std::vector<std::string>{"KvxPayloadSizeGet(camera:" + std::string(row.camera) + ") -> 0"})
            << held;

        // Back at the size the records have, the start goes on as if nothing had happened. After
        // the failed flush two frames are still queued in the SDK: the next start's queueing
        // fails and cleans up, the one after succeeds.
        ASSERT_EQ(sim.SetInt(row.camera, "Width", 64), 0);
        ASSERT_EQ(sim.SetInt(row.camera, "Height", 48), 0);
        if (held == "flush failed") {
            EXPECT_EQ(Start(0), 1u) << text.str();
        }
        EXPECT_EQ(Start(0), 0u) << held << ": " << text.str();
        EXPECT_TRUE(WaitForCallbacks(row.camera, framesBefore + 1)) << held;
        EXPECT_EQ(sim.FrameCounters(row.camera).incomplete, 0u) << held;
    }
}

// A camera that streams as soon as "AcquisitionStart" runs, behind an SDK that returns from the
// command only after the first frame went through the callback.
TEST_F(AcquisitionTest, NoFrameIsLostBetweenTheStartCommandAndItsReturn) {
    FrameCamera camera;
    // Without a trigger the camera runs freely from the start command on and does not wait for a
    // software trigger.
    camera.trigger = "";
    camera.capture = R"("startReturnsAfterFrame": true)";
    HandOut({camera});
    ASSERT_EQ(Start(0), 0u) << text.str();
    // Sixteen is where it comes to rest: nothing is fetched, so all records are full and the
    // camera has no buffer left to fill.
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 16));
    const std::vector<std::string> log = Log();
    // Frames must be admitted before the start command is issued, since the first callback runs
    // inside it. A text that no log line uses would also count 0, so the words searched for here
    // have to follow the logged message.
    EXPECT_EQ(CountContaining(log, "after StopAcquistion"), 0u);
    EXPECT_EQ(CountContaining(log, "Frame stored in FIFO"), 16u) << "every record reaches the host";
}

TEST_F(AcquisitionTest, ReleaseWhileAcquiringWithdrawsTheFramesAndTheNextStartPreparesAfresh) {
    FrameCamera second;
    second.id = "DEV_AR0002";
    HandOut({FrameCamera(), second});
    // Two starts leave two frames stored, so the release has frames to withdraw.
    ASSERT_EQ(Start(0), 0u);
    ASSERT_EQ(Start(0), 0u);
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 2));
    ASSERT_EQ(host.Release(descriptors[0], 0), 0u);
    // Just the order of these three calls matters here: the flush and the revocation need the
    // camera's handle and so must come before the close. The full journal of a release is compared
    // in a later test.
    ExpectInOrder(sim.Journal(),
                  {"KvxCaptureQueueFlush(camera:DEV_QG0001) -> 0", "KvxFrameRevokeAll(camera:DEV_QG0001) -> 0",
                   "KvxCameraClose(camera:DEV_QG0001) -> 0"});
    EXPECT_EQ(ImageStatus(0), kImageStatusEmpty) << "no revoked frame is handed out";

    char value[kHostTextSize] = {};
    text.Reset();
    ASSERT_EQ(Channel(0).ReadValue(text.get(), 0, "Width", value), 0u) << "opens the camera again";
    sim.ClearJournal();
    ASSERT_EQ(Start(0), 0u) << text.str();
    EXPECT_EQ(CountCalls("KvxFrameAnnounce"), 16u) << "prepared again on the new handle";
    // The start command runs again as well: that the camera had been started does not carry over
    // from the handle that was closed.
    EXPECT_EQ(CountCalls("KvxFeatureCommandRun(camera:DEV_QG0001, \"AcquisitionStart\")"), 1u);
    EXPECT_TRUE(WaitForImage(0));
}

// A camera that streams before the host starts it (the host ran "AcquisitionStart" itself) fills
// each record the moment it is queued: every one of them reaches the host, and each goes back
// into the SDK's queue once fetched, so the channel keeps delivering.
TEST_F(AcquisitionTest, CameraStreamingBeforeTheStartLosesNoRecord) {
    FrameCamera camera;
    camera.trigger = "";
    HandOut({camera});
    text.Reset();
    // The host runs the command through the channel's general command call, not through
    // StartAcquisition, so the camera streams while no buffer has been announced yet.
    ASSERT_EQ(Channel(0).ExecuteCommand(text.get(), 0, "AcquisitionStart"), 0u) << text.str();
    ASSERT_EQ(Start(0), 0u) << text.str();
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 16));
    EXPECT_EQ(CountContaining(Log(), "after StopAcquistion"), 0u);
    EXPECT_EQ(CountContaining(Log(), "Frame stored in FIFO"), 16u);

    sim.ClearJournal();
    // Fetching is what hands a record back, so sixteen fetches empty the store and return all
    // sixteen records to the SDK.
    for (int i = 0; i < 16; ++i) {
        ImageBuffer image(64 * 48);
        uint32_t status = 0;
        ASSERT_EQ(Fetch(0, image.get(), status), 0u) << i << ": " << text.str();
        ASSERT_EQ(status, kImageStatusReady) << i;
    }
    EXPECT_EQ(CountCalls("KvxCaptureQueueFlush"), 0u);
    // The text includes the result, so a record that was refused on its way back would not be
    // counted.
    EXPECT_EQ(CountCalls("KvxCaptureFrameQueue(camera:DEV_QG0001, ptr, ptr) -> 0"), 16u) << "every record went back";
    // 32 callbacks are the first sixteen frames plus one more for each record that went back.
    EXPECT_TRUE(WaitForCallbacks("DEV_QG0001", 32));
    EXPECT_TRUE(WaitForImage(0));
}

// A failed "AcquisitionStart" on a repeat start of a channel that already runs takes back no
// admission it did not make: the camera's frames keep arriving and being stored.
TEST_F(AcquisitionTest, FailedRepeatStartOfARunningChannelKeepsItsFramesComing) {
    // Sets the channel up by hand instead of through HandOut, because the mode has to come from
    // the common parameters.
    sim.LoadConfiguration(harness::ConfigJson({ToSimCamera(FrameCamera())}));
    descriptors.clear();
    descriptors.emplace_back();
    ASSERT_EQ(host.GetVideoChannel(0, descriptors.back()), 0);
    CommonParams params = {};
    params.exposure = 0.005;
    // Continuous without a trigger is free run. There a repeat start runs "AcquisitionStart"
    // again, where manual mode would just trigger, so the fault below has a call to hit.
    params.acqContinuous = 1;
    params.roiwidth = 64;
    params.roiheight = 48;
    text.Reset();
    ASSERT_EQ(Channel(0).SetupCommonParams(text.get(), 0, &params), 0u) << text.str();
    ASSERT_EQ(Start(0), 0u) << text.str();
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 16));
    sim.InjectFault("KvxFeatureCommandRun", "AcquisitionStart", -20, 1);
    // No trigger command follows in free run, so the refused command decides the result, unlike in
    // manual mode.
    EXPECT_EQ(Start(0), 1u);
    EXPECT_EQ(text.str(), "StartAcquisition: ERROR. AcquisitionStart failed. ChannelID=0. Reason=KvxErrorIO (-20).");
    ImageBuffer image(64 * 48);
    uint32_t status = 0;
    // All sixteen records are full, so the camera is waiting for a buffer. This fetch gives one
    // back and lets the seventeenth frame through.
    ASSERT_EQ(Fetch(0, image.get(), status), 0u);
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 17));
    EXPECT_EQ(CountContaining(Log(), "after StopAcquistion"), 0u);
    // The seventeenth frame was stored and not dropped as late, which shows that the failed repeat
    // start left the channel admitting frames.
    EXPECT_EQ(CountContaining(Log(), "Frame stored in FIFO"), 17u);
}

// The camera locks the features that define its payload while it streams: the host's write is
// refused as the SDK refuses it, the camera keeps its format and its frames, and after the stop
// the same write goes through.
TEST_F(AcquisitionTest, PayloadFeatureWrittenWhileAcquiringIsRefusedUntilTheStop) {
    FrameCamera camera;
    camera.trigger = "";                     // free run ...
    camera.capture = R"("frameRate": 500)";  // ... paced
    HandOut({camera});
    ASSERT_EQ(Start(0), 0u) << text.str();
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", 1));
    text.Reset();
    EXPECT_EQ(Channel(0).WriteValue(text.get(), 0, "PixelFormat", "Mono16"), 1u);
    EXPECT_EQ(text.str(),
              "WriteValue: ERROR. KvxFeatureEnumSet for feature 'PixelFormat' failed. Value='Mono16'. "
              "Reason=KvxErrorInvalidAccess (-6).");
    EXPECT_EQ(sim.ReadFeature("DEV_QG0001", "PixelFormat"), "Mono8") << "nothing changed on the camera";

    const uint64_t before = sim.FrameCounters("DEV_QG0001").delivered;
    ImageBuffer image(64 * 48);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WaitForImage(0));
        uint32_t status = 0;
        ASSERT_EQ(Fetch(0, image.get(), status), 0u) << text.str();
        EXPECT_EQ(status, kImageStatusReady);
    }
    ASSERT_TRUE(WaitForCallbacks("DEV_QG0001", before + 3));
    EXPECT_EQ(sim.FrameCounters("DEV_QG0001").incomplete, 0u) << "every frame arrives complete";

    ASSERT_EQ(Stop(0), 0u) << text.str();
    text.Reset();
    EXPECT_EQ(Channel(0).WriteValue(text.get(), 0, "PixelFormat", "Mono16"), 0u) << text.str();
    EXPECT_EQ(sim.ReadFeature("DEV_QG0001", "PixelFormat"), "Mono16");
}

// Releasing a channel that acquires ends the acquisition before the buffers go: a camera left
// streaming sends on to a host that no longer listens. The steps' failures are only logged.
TEST_F(AcquisitionTest, ReleaseWhileAcquiringStopsTheCameraBeforeItsBuffersGo) {
    struct Row {
        const char* id;
        bool failing;  // "AcquisitionStop" and the capture end refused
    };
    for (const Row& row : {Row{"DEV_OK", false}, Row{"DEV_REFUSING", true}}) {
        FrameCamera camera;
        camera.id = row.id;
        FrameCamera second;
        second.id = "DEV_OTHER";
        HandOut({camera, second});
        ASSERT_EQ(Start(0), 0u) << text.str();
        ASSERT_TRUE(WaitForCallbacks(row.id, 1));
        if (row.failing) {
            // Refuses the first two steps of the release; the steps behind them are left to
            // succeed.
            sim.InjectFault("KvxFeatureCommandRun", "AcquisitionStop", -20, 1);
            sim.InjectFault("KvxCaptureEnd", nullptr, -13, 1);
        }
        sim.ClearJournal();
        EXPECT_EQ(host.Release(descriptors[0], 0), 0u) << row.id;
        const std::string cam = std::string("camera:") + row.id;
        const std::string stop = row.failing ? " -> -20" : " -> 0";
        const std::string end = row.failing ? " -> -13" : " -> 0";
        // Both rows expect the same five calls and differ in the results alone. A release goes on
        // past a refused step, where StopAcquisition would end at it, because the camera is closed
        // in either case.
        EXPECT_EQ(sim.Journal(), (std::vector<std::string>{
                                     "KvxFeatureCommandRun(" + cam + ", \"AcquisitionStop\")" + stop,
                                     "KvxCaptureEnd(" + cam + ")" + end, "KvxCaptureQueueFlush(" + cam + ") -> 0",
                                     "KvxFrameRevokeAll(" + cam + ") -> 0", "KvxCameraClose(" + cam + ") -> 0"}))
            << row.id;
        const std::vector<std::string> log = Log();
        // Compared with the row's flag, so the message must be there when the step was refused and
        // must be absent when it was not.
        EXPECT_EQ(
            FindLine(log, "ReleaseVideoChannel: channelID=0. AcquisitionStop FAILED. Reason=KvxErrorIO (-20)") != -1,
            row.failing)
            << row.id;
        EXPECT_EQ(
            FindLine(log, "ReleaseVideoChannel: channelID=0. KvxCaptureEnd FAILED. Reason=KvxErrorOther (-13)") != -1,
            row.failing)
            << row.id;
        // Faults that were not used up must not reach the steps that follow.
        sim.ClearFaults();
    }
}

// The log prefix's line number names the step that failed, not the function that reports it.
TEST_F(AcquisitionTest, FailuresAreLoggedUnderTheLinesOfTheirSteps) {
    struct Row {
        const char* entry;
        const char* text;
    };
    // A set, so that two steps logged under the same line number would fall together and show up
    // in its size.
    std::set<std::string> lines;
    for (const Row& row : {Row{"KvxCaptureEnd", "StopAcquisition: ERROR. KvxCaptureEnd failed."},
                           Row{"KvxFrameRevokeAll", "StopAcquisition: ERROR. KvxFrameRevokeAll failed."},
                           Row{"KvxCaptureQueueFlush", "StopAcquisition: ERROR. KvxCaptureQueueFlush failed."}}) {
        HandOut({FrameCamera()});
        ASSERT_EQ(Start(0), 0u) << text.str();
        sim.InjectFault(row.entry, nullptr, -20, 1);
        ASSERT_EQ(Stop(0), 1u) << row.entry;
        // The raw log is needed because the line number stands in the prefix of the line.
        const std::string raw = env.RawLog();
        const size_t at = raw.find(row.text);
        ASSERT_NE(at, std::string::npos) << row.entry;
        // "[hh:mm:ss:mmm L01234] text": the line number just before the text.
        const size_t number = raw.rfind(" L", at);
        ASSERT_NE(number, std::string::npos);
        // Cuts out the digits: the 2 skips the space and the L, and the 4 takes off these two and
        // the bracket and space before the text. With "L01234] " the text begins 9 characters
        // after the space, and 9 - 4 leaves the 5 digits.
        lines.insert(raw.substr(number + 2, at - number - 4));
    }
    EXPECT_EQ(lines.size(), 3u) << "each failing step under a line of its own";
}

// A GenICam camera whose trigger features are selected by "TriggerSelector", as the parameter
// setup expects; it runs as fast as buffers come back once free.
harness::SimCamera SelectedTriggerCamera(const std::string& id) {
    harness::SimCamera camera;
    camera.id = id;
    // Shared by the three trigger features below, which thereby hold a value for each entry of the
    // selector instead of a single one.
    const std::string selected = R"("selector": "TriggerSelector")";
    // The size and its limits agree with the 64 by 48 region that the test asks for, so the setup
    // does not have to shrink or move the image.
    camera.features = R"({"name": "Width", "type": "Int", "value": 64, "min": 8, "max": 64},
        {"name": "Height", "type": "Int", "value": 48, "min": 2, "max": 48},
        {"name": "WidthMax", "type": "Int", "value": 64, "access": "RO"},
        {"name": "HeightMax", "type": "Int", "value": 48, "access": "RO"},
        {"name": "OffsetX", "type": "Int", "value": 0}, {"name": "OffsetY", "type": "Int", "value": 0},
        {"name": "PixelFormat", "type": "Enum", "entries": [{"name": "Mono8", "value": 17301505}]},
        {"name": "ExposureTime", "type": "Float", "value": 5000, "min": 10, "max": 1000000},
        {"name": "AcquisitionMode", "type": "Enum", "entries": ["Continuous", "SingleFrame"]},
        {"name": "TriggerSelector", "type": "Enum", "entries": ["AcquisitionStart", "FrameStart"]},
        {"name": "TriggerMode", "type": "Enum", "entries": ["Off", "On"], )" +
                      selected + R"(},
        {"name": "TriggerSource", "type": "Enum", "entries": ["Software", "Line0"], )" +
                      selected + R"(},
        {"name": "TriggerActivation", "type": "Enum", "entries": ["RisingEdge", "FallingEdge"], )" +
                      selected + R"(},
        {"name": "AcquisitionStart", "type": "Command"}, {"name": "AcquisitionStop", "type": "Command"},
        {"name": "TriggerSoftware", "type": "Command"})";
    return camera;
}

// The trigger mode the parameter setup chose decides what a start does and how frames come.
TEST_F(AcquisitionTest, TriggerModesFromTheSetupDecideHowFramesCome) {
    struct Row {
        const char* mode;
        int32_t acqContinuous, acqTriggered;
        uint64_t afterStart;       // frames after the first start
        uint64_t afterEdge;        // ... after one rising edge on Line0 as well
        const char* furtherStart;  // what a second start runs on the camera
    };
    // Manual gives one frame per start and ignores the line. Free run fills all sixteen records at
    // once. With both flags set an edge gives one frame; with the trigger flag alone an edge sets
    // off a run that lasts until the sixteen records are full.
    for (const Row& row :
         {Row{"MANUAL", 0, 0, 1, 1, "TriggerSoftware"}, Row{"FREERUN", 1, 0, 16, 16, "AcquisitionStart"},
          Row{"HARDWARE AUTO", 1, 1, 0, 1, "AcquisitionStart"},
          Row{"HARDWARE SEMI-AUTO", 0, 1, 0, 16, "AcquisitionStart"}}) {
        SCOPED_TRACE(row.mode);
        // The two flags make the name, for example DEV_10 for free run, so each row works with a
        // camera of its own.
        const std::string id =
            std::string("DEV_") + std::to_string(row.acqContinuous) + std::to_string(row.acqTriggered);
        sim.LoadConfiguration(harness::ConfigJson({SelectedTriggerCamera(id)}));
        descriptors.clear();
        descriptors.emplace_back();
        ASSERT_EQ(host.GetVideoChannel(0, descriptors.back()), 0);
        CommonParams params = {};
        params.exposure = 0.005;
        params.acqContinuous = row.acqContinuous;
        params.acqTriggered = row.acqTriggered;
        // Selects the rising edge, which is the edge fired on Line0 below.
        params.acqTriggerLowToHigh = 1;
        params.roiwidth = 64;
        params.roiheight = 48;
        text.Reset();
        ASSERT_EQ(Channel(0).SetupCommonParams(text.get(), 0, &params), 0u) << text.str();

        sim.ClearJournal();
        ASSERT_EQ(Start(0), 0u) << text.str();
        std::vector<std::string> first = {"KvxPayloadSizeGet",
                                          "KvxFeatureEnumGet",
                                          "KvxFeatureEnumAsInt",
                                          "KvxFrameAnnounce",
                                          "KvxCaptureStart",
                                          "KvxCaptureFrameQueue",
                                          "KvxFeatureCommandRun \"AcquisitionStart\""};
        // Manual mode alone adds the software trigger; up to that point all four modes start in
        // the same way.
        if (row.acqContinuous == 0 && row.acqTriggered == 0)
            first.push_back("KvxFeatureCommandRun \"TriggerSoftware\"");
        EXPECT_EQ(Sequence(), first);
        ASSERT_TRUE(WaitForCallbacks(id.c_str(), row.afterStart));
        // The callbacks are waited for as a minimum, and the camera's own count then shows that it
        // made no frame beyond them.
        EXPECT_EQ(sim.FrameCounters(id.c_str()).produced, row.afterStart);
        // The camera answers to the line just in the two hardware modes; in the others the edge
        // must find nothing to trigger.
        EXPECT_EQ(sim.FireLineEdge(id.c_str(), "Line0") > 0, row.acqTriggered != 0);
        // In manual mode and free run the number is the same as before the edge, so this wait is
        // already met.
        ASSERT_TRUE(WaitForCallbacks(id.c_str(), row.afterEdge));
        EXPECT_EQ(sim.FrameCounters(id.c_str()).produced, row.afterEdge) << "and no more without a buffer";

        sim.ClearJournal();
        EXPECT_EQ(Start(0), 0u) << text.str();
        // No mode prepares again on a second start. What remains is one command: the software
        // trigger in manual mode, the start command in the other three.
        EXPECT_EQ(Sequence(),
                  (std::vector<std::string>{"KvxPayloadSizeGet", "KvxFeatureEnumGet", "KvxFeatureEnumAsInt",
                                            std::string("KvxFeatureCommandRun \"") + row.furtherStart + "\""}));
    }
}

}  // namespace
}  // namespace frametest
