// Frame capture of the simulated cameras: buffers, acquisition, triggers, delivery and its end.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

// Sixteen below 2^32, so the seventeenth frame's ID needs more than 32 bits. The low byte is 0xF0,
// so the pattern of the first frame runs from 0xF0 to 0xFF and wraps to 0x00 at byte 16.
constexpr uint64_t kFirstFrameId = 0xFFFFFFF0ull;

// What the frame callback saw; the callback runs on the simulator's worker thread.
struct Received {
    KvxHandle_t camera, stream;
    // The address of the host's own record, kept to tell which record came back. What it points to
    // changes when the record is queued and filled again, hence the copied fields beside it.
    KvxFrame_t* frame;
    KvxError_t status;
    uint64_t frameId;
    // A copy of the image taken inside the callback, so a test can compare it after the buffer was
    // reused.
    std::vector<uint8_t> bytes;
};

// Guards g_received and g_stamped, which the worker thread appends to while the test thread waits
// or copies.
std::mutex g_mutex;
std::condition_variable g_arrived;
std::vector<Received> g_received;
// Atomic because the callback reads it before it takes g_mutex, while the test thread may be
// setting it.
std::atomic<int> g_callbackPauseMs{0};

// Records the frame and does not queue it again: the buffer stays with the test until the test
// queues it. Without that, a camera timed by its buffers would never run dry and the exact frame
// counts below would not hold.
void KVX_CALL OnFrame(KvxHandle_t camera, KvxHandle_t stream, KvxFrame_t* frame) {
    // The pause comes before the lock, so a slow callback does not keep the test thread from
    // g_mutex.
    if (int pause = g_callbackPauseMs.load()) platform::SleepMilliseconds(static_cast<unsigned>(pause));
    const auto* bytes = static_cast<const uint8_t*>(frame->buffer);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_received.push_back({camera, stream, frame, frame->receiveStatus, frame->frameID,
                          std::vector<uint8_t>(bytes, bytes + frame->imageSize)});
    g_arrived.notify_all();
}

// A camera of 8 x 4 pixels that streams once "AcquisitionStart" ran (or per trigger), as fast as
// buffers come back, with the byte pattern as its image.
std::string Configuration(const std::string& trigger, const std::string& capture = "") {
    // Both arguments are pasted into the JSON. The capture text must be whole members with a
    // trailing comma, such as "frameRate": 2000, because the "features" member follows directly.
    // An empty trigger gives TriggerMode Off with source Software; "Line0" gives TriggerMode On
    // with that line as the source.
    return R"({"cameras": [{"id": "CAM", "interface": "USB", "timing": "buffers", "image": "pattern", )" + capture +
           R"( "features": [
        {"name": "Width", "type": "Int", "value": 8}, {"name": "Height", "type": "Int", "value": 4},
        {"name": "OffsetX", "type": "Int", "value": 2}, {"name": "OffsetY", "type": "Int", "value": 6},
        {"name": "PixelFormat", "type": "Enum", "entries": [{"name": "Mono8", "value": 17301505},
                                                            {"name": "Mono12Packed", "value": 17563654}]},
        {"name": "TriggerMode", "type": "Enum", "entries": ["Off", "On"], "value": )" +
           (trigger.empty() ? "\"Off\"" : "\"On\"") + R"(},
        {"name": "TriggerSource", "type": "Enum", "entries": ["Software", "Line0"], "value": )" +
           (trigger.empty() ? "\"Software\"" : "\"" + trigger + "\"") + R"(},
        {"name": "TriggerActivation", "type": "Enum", "entries": ["RisingEdge", "FallingEdge", "AnyEdge"]},
        {"name": "AcquisitionStart", "type": "Command"}, {"name": "AcquisitionStop", "type": "Command"},
        {"name": "TriggerSoftware", "type": "Command"}]}]})";
}

class SimCaptureTest : public SimTest {
protected:
    // The recording globals outlive each fixture, so they are emptied here; otherwise WaitFor
    // would count the frames of an earlier test.
    void SetUp() override {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_received.clear();
        g_callbackPauseMs = 0;
    }
    // The shutdown runs here because the fixture's members are destroyed after TearDown: the
    // announced records and buffers still exist while the simulator lets go of them.
    void TearDown() override {
        if (sdk.module) sdk.KvxShutdown();
    }

    // Opens the camera and gets n frames of 32 bytes announced, the capture started and queued.
    KvxHandle_t Prepare(size_t n) {
        camera = Open("CAM");
        // Both vectors get their full size before an address is taken. Growing them later would
        // move the records and leave the simulator with dangling pointers.
        frames.resize(n);
        // 32 bytes hold one image of 8 x 4 pixels at one byte a pixel.
        buffers.assign(n, std::vector<uint8_t>(32));
        for (size_t i = 0; i < n; ++i) {
            frames[i] = KvxFrame_t{};
            frames[i].buffer = buffers[i].data();
            frames[i].bufferSize = 32;
            EXPECT_EQ(sdk.KvxFrameAnnounce(camera, &frames[i], sizeof(KvxFrame_t)), KvxErrorSuccess);
        }
        EXPECT_EQ(sdk.KvxCaptureStart(camera), KvxErrorSuccess);
        for (KvxFrame_t& frame : frames) EXPECT_EQ(sdk.KvxCaptureFrameQueue(camera, &frame, &OnFrame), KvxErrorSuccess);
        return camera;
    }

    // Waits (bounded) until n frames arrived; returns what arrived.
    std::vector<Received> WaitFor(size_t n) {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return g_received.size() >= n; });
        return g_received;
    }

    // Reads the counters of "CAM" through a function the simulator exports beside the SDK's own,
    // looked up by name at each call. The numbers are a snapshot and may move on while the camera
    // runs.
    KvxSimFrameCounters Counters() {
        KvxSimFrameCounters counters = {};
        auto read = reinterpret_cast<KvxSim_ReadFrameCounters_t>(sdk.Symbol("KvxSim_ReadFrameCounters"));
        EXPECT_EQ(read("CAM", &counters), 0);
        return counters;
    }

    // Each call also checks that an unknown camera is refused. That second read gets the same
    // struct, so the values returned are right only as long as a refused read leaves the struct
    // untouched.
    KvxSimCaptureState CaptureState() {
        KvxSimCaptureState state = {};
        auto read = reinterpret_cast<KvxSim_ReadCaptureState_t>(sdk.Symbol("KvxSim_ReadCaptureState"));
        EXPECT_EQ(read("CAM", &state), 0);
        EXPECT_EQ(read("NO_SUCH_CAMERA", &state), -1);
        return state;
    }

    // The counters once `ready` holds for them, waiting at most 10 s: a frame is counted once its
    // callback returned, a moment after the callback saw it.
    template <typename Ready>
    KvxSimFrameCounters CountersOnce(Ready ready) {
        KvxSimFrameCounters counters = Counters();
        for (int i = 0; i < 10000 && !ready(counters); ++i) {
            platform::SleepMilliseconds(1);
            counters = Counters();
        }
        return counters;
    }

    // Returns what the simulator answers for the edge: 0 when the trigger does not listen to this
    // line, 1 when it does. A 1 does not mean that a frame was made, as a stopped camera shows.
    int32_t LineEdge(const char* line, bool rising) {
        auto fire = reinterpret_cast<KvxSim_FireLineEdge_t>(sdk.Symbol("KvxSim_FireLineEdge"));
        return fire("CAM", line, rising ? 1 : 0);
    }

    KvxHandle_t camera = nullptr;
    // The simulator holds the addresses of these records from the announcement to the revocation,
    // so the vector must not be resized in between.
    std::vector<KvxFrame_t> frames;
    // Owns the memory that the buffer pointers of the records refer to, one inner vector for each
    // record.
    std::vector<std::vector<uint8_t>> buffers;
};

// With two buffers queued and none given back, the camera makes exactly two frames and then stands
// still. That makes exact counts possible here, where a camera running at a rate would allow lower
// bounds at best.
TEST_F(SimCaptureTest, FramesFillOnlyQueuedBuffersWithAPatternOfTheirId) {
    Start(Configuration(""));
    Prepare(2);
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
    std::vector<Received> received = WaitFor(2);
    ASSERT_EQ(received.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Received& frame = received[i];
        EXPECT_EQ(frame.camera, camera);
        EXPECT_NE(frame.stream, nullptr);
        EXPECT_EQ(frame.frame, &frames[i]) << "in queueing order";
        EXPECT_EQ(frame.status, KvxErrorSuccess);
        EXPECT_EQ(frame.frameId, kFirstFrameId + i);
        std::vector<uint8_t> pattern(32);
        // The cast keeps the low byte of ID plus offset. For the second frame (i = 1), byte 0 is
        // 0xF1 and byte 15 is 0x00, since 0xFFFFFFF0 + 1 + 15 = 0x100000000.
        for (size_t b = 0; b < 32; ++b) pattern[b] = static_cast<uint8_t>(kFirstFrameId + i + b);
        EXPECT_EQ(frame.bytes, pattern);
        EXPECT_EQ(frames[i].width, 8u);
        EXPECT_EQ(frames[i].height, 4u);
        EXPECT_EQ(frames[i].offsetX, 2u);
        EXPECT_EQ(frames[i].offsetY, 6u);
        // The same number as the decimal 17301505 that the configuration gives for Mono8.
        EXPECT_EQ(frames[i].pixelFormat, 0x01080001u);
        EXPECT_EQ(frames[i].context[0], nullptr) << "the contexts come back unchanged";
    }
    EXPECT_GT(frames[1].timestamp, frames[0].timestamp);
    // Waits for the delivered count, because the second callback has notified the test before it
    // returned and the counter may lag behind it.
    KvxSimFrameCounters counters = CountersOnce([](const KvxSimFrameCounters& c) { return c.delivered >= 2; });
    EXPECT_EQ(counters.produced, 2u) << "as fast as it can: no buffer, no frame";
    EXPECT_EQ(counters.delivered, 2u);

    ASSERT_EQ(sdk.KvxCaptureFrameQueue(camera, &frames[0], &OnFrame), KvxErrorSuccess);
    EXPECT_EQ(WaitFor(3).size(), 3u) << "a buffer given back is filled at once";
}

// The records a host holds are the announced ones not queued: what the random host accounts for.
TEST_F(SimCaptureTest, CaptureStateTellsAnnouncedQueuedEngineAndAcquisition) {
    Start(Configuration(""));
    Prepare(2);
    // Read before "AcquisitionStart": a started capture engine alone consumes no buffer, so both
    // records are still queued and the numbers are exact.
    KvxSimCaptureState state = CaptureState();
    EXPECT_EQ(state.announced, 2u);
    EXPECT_EQ(state.queued, 2u);
    EXPECT_EQ(state.engineRunning, 1);
    EXPECT_EQ(state.acquiring, 0);
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
    // Both callbacks must have been seen before the state is read again; until then a record could
    // still be in the queue.
    ASSERT_EQ(WaitFor(2).size(), 2u);
    state = CaptureState();
    EXPECT_EQ(state.queued, 0u) << "both frames are with the host";
    EXPECT_EQ(state.acquiring, 1);
    // Ending the capture stops the engine but leaves the records announced. Revoking them is a
    // step of its own, and the state read afterwards shows the effect of both.
    ASSERT_EQ(sdk.KvxCaptureEnd(camera), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxFrameRevokeAll(camera), KvxErrorSuccess);
    state = CaptureState();
    EXPECT_EQ(state.announced, 0u);
    EXPECT_EQ(state.engineRunning, 0);
}

// The image has 4099 x 3 = 12297 bytes, which is 48 rounds of the 256-byte pattern and 9 bytes
// more. A fill that stopped early or restarted its pattern at a wrong offset would show in the
// comparison.
TEST_F(SimCaptureTest, ALargeFrameCarriesItsPatternToTheEndAndItsCallbackIsTimed) {
    Start(Configuration(""));
    camera = Open("CAM");
    // Longer than the blocks the fill copies, and no whole number of them.
    ASSERT_EQ(sdk.KvxFeatureIntSet(camera, "Width", 4099), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxFeatureIntSet(camera, "Height", 3), KvxErrorSuccess);
    constexpr size_t kBytes = 4099 * 3;
    std::vector<uint8_t> buffer(kBytes);
    KvxFrame_t frame = {};
    frame.buffer = buffer.data();
    frame.bufferSize = kBytes;
    ASSERT_EQ(sdk.KvxFrameAnnounce(camera, &frame, sizeof frame), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxCaptureStart(camera), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxCaptureFrameQueue(camera, &frame, &OnFrame), KvxErrorSuccess);
    // Set before the acquisition starts, so that the first and only callback already sleeps its 5
    // ms.
    g_callbackPauseMs = 5;
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
    const std::vector<Received> received = WaitFor(1);
    ASSERT_EQ(received.size(), 1u);
    std::vector<uint8_t> pattern(kBytes);
    for (size_t b = 0; b < kBytes; ++b) pattern[b] = static_cast<uint8_t>(kFirstFrameId + b);
    EXPECT_EQ(received[0].bytes, pattern);
    const KvxSimFrameCounters counters = CountersOnce([](const KvxSimFrameCounters& c) { return c.delivered == 1; });
    // 5 ms are 5,000,000 ns. It is a lower bound, as a sleep may last longer. The counters are
    // awaited first because the callback's time is complete only when it has returned.
    EXPECT_GE(counters.callbackNanoseconds, 5000000u) << "the time the delivery thread spent in the callback";
}

// The calls form one sequence on a single record, and each expectation depends on the state the
// earlier ones left: unannounced, announced, queued, revoked, and at last a closed camera. Moving
// a line changes which error is due.
TEST_F(SimCaptureTest, AnnouncementAndQueueingRefuseWhatTheSdkCannotUse) {
    // A triggered camera that is never started makes no frame, so the queued record stays in the
    // queue for the check that queues it twice.
    Start(Configuration("Software"));
    KvxHandle_t handle = Open("CAM");
    uint8_t buffer[32];
    KvxFrame_t frame = {};
    frame.buffer = buffer;
    frame.bufferSize = sizeof buffer;
    KvxFrame_t empty = {};
    EXPECT_EQ(sdk.KvxFrameAnnounce(handle, &frame, 100), KvxErrorStructSize);
    EXPECT_EQ(sdk.KvxFrameAnnounce(handle, &empty, sizeof empty), KvxErrorBadParameter) << "no buffer";
    EXPECT_EQ(sdk.KvxCaptureFrameQueue(handle, &frame, &OnFrame), KvxErrorInvalidValue) << "not announced";
    ASSERT_EQ(sdk.KvxFrameAnnounce(handle, &frame, sizeof frame), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxFrameAnnounce(handle, &frame, sizeof frame), KvxErrorSuccess) << "again: accepted";
    EXPECT_EQ(sdk.KvxCaptureFrameQueue(handle, &frame, &OnFrame), KvxErrorInvalidCall) << "capture not started";
    ASSERT_EQ(sdk.KvxCaptureStart(handle), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxCaptureFrameQueue(handle, &frame, nullptr), KvxErrorBadParameter);
    // Succeeds also because the call without a callback just before left the record out of the
    // queue.
    ASSERT_EQ(sdk.KvxCaptureFrameQueue(handle, &frame, &OnFrame), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxCaptureFrameQueue(handle, &frame, &OnFrame), KvxErrorInvalidCall) << "queued twice";
    // Revoking takes the record away although it is still queued and the capture still runs.
    // Queueing it then fails as for a record that was never announced, and not as for one queued
    // twice.
    EXPECT_EQ(sdk.KvxFrameRevokeAll(handle), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxCaptureFrameQueue(handle, &frame, &OnFrame), KvxErrorInvalidValue) << "revoked";
    ASSERT_EQ(sdk.KvxCameraClose(handle), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxFrameAnnounce(handle, &frame, sizeof frame), KvxErrorBadHandle);
}

TEST_F(SimCaptureTest, PayloadSizeFollowsTheImageAndItsChunkData) {
    Start(Configuration("", R"("chunkBytes": 20,)"));
    KvxHandle_t handle = Open("CAM");
    uint32_t payload = 0;
    ASSERT_EQ(sdk.KvxPayloadSizeGet(handle, &payload), KvxErrorSuccess);
    // 8 x 4 pixels of one byte plus 20 chunk bytes make 52.
    EXPECT_EQ(payload, 8u * 4 + 20);
    ASSERT_EQ(sdk.KvxFeatureEnumSet(handle, "PixelFormat", "Mono12Packed"), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxPayloadSizeGet(handle, &payload), KvxErrorSuccess);
    // 32 pixels of 12 bits are 384 bits or 48 bytes, with the chunk data 68. Multiplying before
    // dividing by 8 matters, since 12 / 8 alone would be cut to 1.
    EXPECT_EQ(payload, 8u * 4 * 12 / 8 + 20) << "12 bits a pixel";
}

TEST_F(SimCaptureTest, SoftwareTriggersAndLineEdgesFireTheFrameStartTrigger) {
    Start(Configuration("Software"));
    // Four buffers for three expected frames: one is still queued at the end, so a missing frame
    // after the stop cannot be put down to a missing buffer.
    Prepare(4);
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "TriggerSoftware"), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
    // The early trigger is dropped and not kept for later: starting the acquisition does not bring
    // its frame after all.
    EXPECT_EQ(Counters().produced, 0u) << "a trigger before the acquisition started makes nothing";
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "TriggerSoftware"), KvxErrorSuccess);
    ASSERT_EQ(WaitFor(1).size(), 1u);
    EXPECT_EQ(LineEdge("Line0", true), 0) << "the trigger's source is Software";

    ASSERT_EQ(sdk.KvxFeatureEnumSet(camera, "TriggerSource", "Line0"), KvxErrorSuccess);
    // With AnyEdge the rising and the falling edge make a frame each, which with the
    // software-triggered one gives the three awaited below.
    ASSERT_EQ(sdk.KvxFeatureEnumSet(camera, "TriggerActivation", "AnyEdge"), KvxErrorSuccess);
    EXPECT_EQ(LineEdge("Line0", true), 1);
    EXPECT_EQ(LineEdge("Line0", false), 1);
    ASSERT_EQ(WaitFor(3).size(), 3u);
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStop"), KvxErrorSuccess);
    EXPECT_EQ(LineEdge("Line0", true), 1) << "the edge comes, the stopped camera makes no frame";
    EXPECT_EQ(Counters().produced, 3u);
}

// At 2000 frames a second a frame falls due each 500 microseconds whether or not a buffer is
// queued. The test has one buffer, keeps it after the first frame, and gives it back once at least
// three frames were lost.
TEST_F(SimCaptureTest, FreeRunAtARateLosesTheFramesThatFindNoBuffer) {
    Start(Configuration("", R"("frameRate": 2000, "incompleteEvery": 2,)"));
    Prepare(1);
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
    ASSERT_EQ(WaitFor(1).size(), 1u);
    // The one buffer stays with the callback's owner: every further frame is lost for want of it.
    // Only those count here: a delivery thread that started late has lost frames before the first
    // one already, and those leave no gap after it.
    const KvxSimFrameCounters counters = CountersOnce(
        [](const KvxSimFrameCounters& c) { return c.lostNoBuffer >= 3 && c.delivered + c.incomplete == 1; });
    EXPECT_GE(counters.lostNoBuffer, 3u);
    // Each frame made ends in exactly one of the three counts. The sum can be checked while the
    // camera runs because all numbers come from one snapshot.
    EXPECT_EQ(counters.produced, counters.delivered + counters.incomplete + counters.lost);
    // The first of every two is complete. Which frame came first depends on when the delivery
    // thread first ran: one that started late made the newest frame due and lost those before it.
    const Received first = WaitFor(1).front();
    // Counted from the first ID, even offsets are complete and odd ones incomplete: offset 2 gives
    // success, offset 3 an incomplete frame. The rule goes by the ID, so lost frames do not shift
    // it.
    EXPECT_EQ(first.status, (first.frameId - kFirstFrameId) % 2 == 1 ? KvxErrorIncomplete : KvxErrorSuccess);

    ASSERT_EQ(sdk.KvxCaptureFrameQueue(camera, &frames[0], &OnFrame), KvxErrorSuccess);
    std::vector<Received> received = WaitFor(2);
    ASSERT_EQ(received.size(), 2u);
    // At least three frames were lost before the buffer was queued again, so the next ID cannot
    // follow directly on the first.
    EXPECT_GT(received[1].frameId, received[0].frameId + 1) << "lost frames leave gaps in the IDs";
    EXPECT_EQ(received[1].status,
              (received[1].frameId - kFirstFrameId) % 2 == 1 ? KvxErrorIncomplete : KvxErrorSuccess);
}

// A frame callback that takes several frame periods gives its record straight back: the delivery
// thread is late for the frames due meanwhile. The camera's clock does not wait for it.
struct Stamped {
    // Copied in the callback, since the record is queued again at once and its fields are then
    // overwritten. The timestamp counts nanoseconds.
    uint64_t frameId, timestamp;
};
std::vector<Stamped> g_stamped;
// The callback is a plain function without access to the fixture's SDK, so the test stores the
// queueing function here before it queues the first record.
KvxCaptureFrameQueue_t g_requeue = nullptr;

// The frame's values are stored before the record is queued again, because from then on the
// simulator may refill it. The lock is given up first, so g_mutex is not held during a call into
// the SDK.
void KVX_CALL OnFrameSlowly(KvxHandle_t camera, KvxHandle_t, KvxFrame_t* frame) {
    platform::SleepMilliseconds(5);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_stamped.push_back({frame->frameID, frame->timestamp});
        g_arrived.notify_all();
    }
    g_requeue(camera, frame, &OnFrameSlowly);
}

TEST_F(SimCaptureTest, ALateDeliveryThreadSkipsFramesButNeverSlowsTheClock) {
    Start(Configuration("", R"("frameRate": 1000,)"));  // one frame a millisecond
    // Opens the camera and starts the capture without records: Prepare would queue them with
    // OnFrame, which does not give them back.
    Prepare(0);
    g_requeue = sdk.KvxCaptureFrameQueue;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_stamped.clear();
    }
    frames.assign(2, KvxFrame_t{});
    buffers.assign(2, std::vector<uint8_t>(32));
    for (size_t i = 0; i < 2; ++i) {
        frames[i].buffer = buffers[i].data();
        frames[i].bufferSize = 32;
        ASSERT_EQ(sdk.KvxFrameAnnounce(camera, &frames[i], sizeof(KvxFrame_t)), KvxErrorSuccess);
        ASSERT_EQ(sdk.KvxCaptureFrameQueue(camera, &frames[i], &OnFrameSlowly), KvxErrorSuccess);
    }
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
    std::vector<Stamped> stamped;
    {
        // The callbacks keep appending after the sixth frame, so the list is copied under the lock
        // and the checks work on the copy.
        std::unique_lock<std::mutex> lock(g_mutex);
        g_arrived.wait_for(lock, std::chrono::seconds(10), [] { return g_stamped.size() >= 6; });
        stamped = g_stamped;
    }
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStop"), KvxErrorSuccess);
    // From here on no callback runs, so the counters stand still and the records are no longer
    // handed around by OnFrameSlowly.
    ASSERT_EQ(sdk.KvxCaptureEnd(camera), KvxErrorSuccess);
    ASSERT_GE(stamped.size(), 6u);

    uint64_t skipped = 0;
    for (size_t i = 1; i < stamped.size(); ++i) {
        // For consecutive deliveries with IDs n and n + 5 the gap is 5: the timestamps must lie
        // 5,000,000 ns apart, and 4 frames were skipped. A clock that stopped during a callback
        // would give a smaller distance.
        const uint64_t gap = stamped[i].frameId - stamped[i - 1].frameId;
        EXPECT_GE(gap, 1u);
        EXPECT_EQ(stamped[i].timestamp - stamped[i - 1].timestamp, gap * 1000000u)
            << "frame " << stamped[i].frameId << ": one period a frame, the skipped ones too";
        skipped += gap - 1;
    }
    EXPECT_GT(skipped, 0u) << "each callback takes five periods";
    const KvxSimFrameCounters counters = Counters();
    EXPECT_GE(counters.lostLate, skipped - counters.lostNoBuffer);
    // A frame is lost for one of two reasons: no buffer was queued, or the delivery thread came
    // too late for it.
    EXPECT_EQ(counters.lost, counters.lostNoBuffer + counters.lostLate);
    EXPECT_EQ(counters.produced, counters.delivered + counters.incomplete + counters.lost);
}

// A camera that waits for a software trigger (it makes no frame here), with two payload features
// of the default list, a feature outside it and the transport layer's lock.
std::string LockingCamera(const std::string& members) {
    // The members are pasted in front of "features" and must end with a comma or be empty.
    // TLParamsLocked is read-only for the host; the simulator changes it itself when the
    // acquisition starts and stops.
    return R"({"cameras": [{"id": "CAM", "interface": "USB", "timing": "buffers", )" + members + R"( "features": [
        {"name": "Width", "type": "Int", "value": 8}, {"name": "Height", "type": "Int", "value": 4},
        {"name": "PixelFormat", "type": "Enum", "entries": [{"name": "Mono8", "value": 17301505},
                                                            {"name": "Mono12Packed", "value": 17563654}]},
        {"name": "Gain", "type": "Float", "value": 1},
        {"name": "TLParamsLocked", "type": "Int", "value": 0, "access": "RO"},
        {"name": "TriggerMode", "type": "Enum", "entries": ["Off", "On"], "value": "On"},
        {"name": "TriggerSource", "type": "Enum", "entries": ["Software"]},
        {"name": "AcquisitionStart", "type": "Command"}, {"name": "AcquisitionStop", "type": "Command"}]}]})";
}

// The features that define the payload refuse writes between "AcquisitionStart" and
// "AcquisitionStop", as the camera's configuration names them (SFNC's list by default).
TEST_F(SimCaptureTest, PayloadFeaturesAreLockedWhileTheCameraStreams) {
    // The first feature in the locked list matters beyond its own checks: the width check further
    // down looks at that entry alone to decide whether Width was locked, so Width has to stand
    // first where it is locked.
    struct Row {
        const char* members;
        std::vector<const char*> locked, free;
    };
    // clang-format off
    const Row rows[] = {
        {"",                                    {"Width", "PixelFormat"}, {"Gain"}},
        {R"("lockedWhileStreaming": ["Gain"],)", {"Gain"},                 {"Width", "PixelFormat"}},
        {R"("lockedWhileStreaming": [],)",       {},                       {"Width", "PixelFormat", "Gain"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members);
        Start(LockingCamera(row.members));
        camera = Open("CAM");
        // Writes a value that differs from the configured one (Gain 2 instead of 1, Width 16
        // instead of 8, another format), so that a write that went through can be told from a
        // refused one.
        auto write = [&](const char* name) {
            if (std::string(name) == "Gain") return sdk.KvxFeatureFloatSet(camera, name, 2.0);
            if (std::string(name) == "Width") return sdk.KvxFeatureIntSet(camera, name, 16);
            return sdk.KvxFeatureEnumSet(camera, name, "Mono12Packed");
        };
        auto writable = [&](const char* name) {
            KvxBool_t readable = 0, writeable = 0;
            EXPECT_EQ(sdk.KvxFeatureAccessQuery(camera, name, &readable, &writeable), KvxErrorSuccess);
            return writeable != 0;
        };
        auto tlLocked = [&] {
            // Starts at -1, so a call that left the value alone cannot pass for either state of
            // the lock.
            int64_t value = -1;
            EXPECT_EQ(sdk.KvxFeatureIntGet(camera, "TLParamsLocked", &value), KvxErrorSuccess);
            return value;
        };
        EXPECT_EQ(tlLocked(), 0);
        ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
        EXPECT_EQ(tlLocked(), 1) << "the transport layer locks, whatever depends on it";
        for (const char* name : row.locked) {
            EXPECT_FALSE(writable(name)) << name;
            EXPECT_EQ(write(name), KvxErrorInvalidAccess) << name;
        }
        for (const char* name : row.free) {
            EXPECT_TRUE(writable(name)) << name;
            EXPECT_EQ(write(name), KvxErrorSuccess) << name;
        }
        int64_t width = 0;
        EXPECT_EQ(sdk.KvxFeatureIntGet(camera, "Width", &width), KvxErrorSuccess);
        const bool widthLocked = !row.locked.empty() && std::string(row.locked[0]) == "Width";
        // With the default list Width keeps its 8, in the other two rows the write in the loop
        // above has made it 16.
        EXPECT_EQ(width, widthLocked ? 8 : 16) << "a refused write changes nothing";
        ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStop"), KvxErrorSuccess);
        EXPECT_EQ(tlLocked(), 0);
        for (const char* name : row.locked) EXPECT_EQ(write(name), KvxErrorSuccess) << name << " after the stop";
        // Ends the session inside the loop, so that the next row starts with its own configuration
        // and an unlocked camera.
        sdk.KvxShutdown();
    }
}

// A camera that says so locks them as long as its capture engine holds announced records.
TEST_F(SimCaptureTest, PayloadFeaturesCanStayLockedWhileRecordsAreAnnounced) {
    // The capture is never started in this test: the announced record alone keeps the features
    // locked, through the start and the stop of the acquisition, until its revocation.
    Start(LockingCamera(R"("lockedWhileAnnounced": true,)"));
    camera = Open("CAM");
    KvxFrame_t frame{};
    std::vector<uint8_t> buffer(32);
    frame.buffer = buffer.data();
    frame.bufferSize = 32;
    ASSERT_EQ(sdk.KvxFrameAnnounce(camera, &frame, sizeof frame), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxFeatureIntSet(camera, "Width", 16), KvxErrorInvalidAccess) << "announced, not yet acquiring";
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStop"), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxFeatureIntSet(camera, "Width", 16), KvxErrorInvalidAccess) << "stopped, still announced";
    ASSERT_EQ(sdk.KvxFrameRevoke(camera, &frame), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxFeatureIntSet(camera, "Width", 16), KvxErrorSuccess);
}

// After the capture end returns no callback of the camera runs any more, so that its caller may
// reuse the buffers.
TEST_F(SimCaptureTest, CaptureEndWaitsForTheCallbackInProgress) {
    Start(Configuration("Software"));
    Prepare(1);
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
    g_callbackPauseMs = 300;
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "TriggerSoftware"), KvxErrorSuccess);
    // Waits until the camera has made the frame. Ending the capture right after the trigger could
    // come before the delivery, and then there would be no callback to wait for.
    for (int i = 0; i < 2000 && Counters().produced == 0; ++i) platform::SleepMilliseconds(1);
    ASSERT_EQ(sdk.KvxCaptureEnd(camera), KvxErrorSuccess);
    std::lock_guard<std::mutex> lock(g_mutex);
    // OnFrame stores its entry after the 300 ms pause. Finding it here without any waiting shows
    // that the capture end did not return before the callback had got that far.
    EXPECT_EQ(g_received.size(), 1u) << "the callback had returned";
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

// Two cameras of 8 x 4 pixels, as fast as buffers come back.
std::string TwoCameras() {
    // Neither camera has trigger features, so each makes frames from "AcquisitionStart" on for as
    // long as it has queued buffers. The comma is put in front of every entry but the first.
    std::string cameras;
    for (const char* id : {"A", "B"}) {
        cameras += std::string(cameras.empty() ? "" : ", ") + R"({"id": ")" + id +
                   R"(", "timing": "buffers", "image": "pattern", "features": [
            {"name": "Width", "type": "Int", "value": 8}, {"name": "Height", "type": "Int", "value": 4},
            {"name": "PixelFormat", "type": "Enum", "entries": [{"name": "Mono8", "value": 17301505}]},
            {"name": "AcquisitionStart", "type": "Command"}, {"name": "AcquisitionStop", "type": "Command"}]})";
    }
    return R"({"cameras": [)" + cameras + "]}";
}

// Camera A's callback holds until the test lets it go; B's frames are counted.
std::mutex g_holdMutex;
std::condition_variable g_holdChanged;
bool g_aInCallback = false, g_releaseA = false;
int g_framesOfB = 0;
// Set before camera A starts its acquisition, thus before a callback can compare against it.
KvxHandle_t g_cameraA = nullptr;

// Waiting on the condition variable gives up g_holdMutex, so B's callback can enter while A's is
// held. Were A to sleep with the lock taken, B would be blocked by the test itself and not by the
// simulator. The 10 s limit lets a failed test come to an end.
void KVX_CALL OnFrameHoldingA(KvxHandle_t camera, KvxHandle_t, KvxFrame_t*) {
    std::unique_lock<std::mutex> lock(g_holdMutex);
    if (camera == g_cameraA) {
        g_aInCallback = true;
        g_holdChanged.notify_all();
        g_holdChanged.wait_for(lock, std::chrono::seconds(10), [] { return g_releaseA; });
        g_aInCallback = false;
    } else {
        ++g_framesOfB;
    }
    g_holdChanged.notify_all();
}

class SimDeliveryThreadsTest : public SimTest {
protected:
    // Releases A before the shutdown, so a test that an assertion ended early does not leave A's
    // callback holding for the rest of its 10 s. The lock is dropped first because the callback
    // needs it to wake up.
    void TearDown() override {
        {
            std::lock_guard<std::mutex> lock(g_holdMutex);
            g_releaseA = true;
        }
        g_holdChanged.notify_all();
        if (sdk.module) sdk.KvxShutdown();
    }

    // Announces and queues n frames of 32 bytes on an opened camera whose capture started.
    KvxHandle_t Prepare(const char* id, size_t n) {
        KvxHandle_t camera = Open(id);
        for (size_t i = 0; i < n; ++i) {
            buffers.emplace_back(32);
            frames.emplace_back(KvxFrame_t{});
            frames.back().buffer = buffers.back().data();
            frames.back().bufferSize = 32;
        }
        EXPECT_EQ(sdk.KvxCaptureStart(camera), KvxErrorSuccess);
        // The records just appended are the last n: camera A gets index 0, then B with n = 3 gets
        // 1 to 3.
        for (size_t i = frames.size() - n; i < frames.size(); ++i) {
            EXPECT_EQ(sdk.KvxFrameAnnounce(camera, &frames[i], sizeof(KvxFrame_t)), KvxErrorSuccess);
            EXPECT_EQ(sdk.KvxCaptureFrameQueue(camera, &frames[i], &OnFrameHoldingA), KvxErrorSuccess);
        }
        return camera;
    }

    std::deque<KvxFrame_t> frames;  // never moved once announced
    std::deque<std::vector<uint8_t>> buffers;
};

TEST_F(SimDeliveryThreadsTest, ACamerasFramesNeverWaitBehindAnotherCamerasCallback) {
    Start(TwoCameras());
    {
        std::lock_guard<std::mutex> lock(g_holdMutex);
        g_aInCallback = g_releaseA = false;
        g_framesOfB = 0;
    }
    g_cameraA = Prepare("A", 1);
    KvxHandle_t b = Prepare("B", 3);
    ASSERT_EQ(sdk.KvxFeatureCommandRun(g_cameraA, "AcquisitionStart"), KvxErrorSuccess);
    {
        std::unique_lock<std::mutex> lock(g_holdMutex);
        // B is started only once A's callback is known to be running. The inner scope gives up the
        // lock before the next SDK call, after which B's callbacks need it.
        ASSERT_TRUE(g_holdChanged.wait_for(lock, std::chrono::seconds(10), [] { return g_aInCallback; }));
    }
    ASSERT_EQ(sdk.KvxFeatureCommandRun(b, "AcquisitionStart"), KvxErrorSuccess);
    std::unique_lock<std::mutex> lock(g_holdMutex);
    // B's callback does not queue its buffers again, so the count stops at exactly 3.
    EXPECT_TRUE(g_holdChanged.wait_for(lock, std::chrono::seconds(10), [] { return g_framesOfB == 3; }))
        << "B delivered " << g_framesOfB << " of its 3 frames while A's callback ran";
    // A's hold runs out by itself after 10 s. This check rules out that B's frames came through
    // only after that had happened.
    EXPECT_TRUE(g_aInCallback);
    g_releaseA = true;
    g_holdChanged.notify_all();
}

}  // namespace
}  // namespace simtest
