// A channel's states and the host's calls that move it between them, as a table: each row brings
// a channel into a state through the host's door, makes one call and expects its result and the
// state it leaves behind, as the SDK sees it (the camera open or not, where its records are,
// whether it captures and acquires) and, where frames must come, one arriving.
#include <ostream>

#include "tests/adapter/frame_fixture.h"

namespace frametest {
namespace {

enum class State {
    kIdle,       // handed out, the camera open, nothing announced
    kCapturing,  // started: records announced and queued, the engine running, the camera acquiring
    kRefused,    // started, but its "AcquisitionStart" failed: the engine runs, no frame is stored
    kHeld,       // stopped, but the revocation failed: the SDK still holds the records
    kStalled,    // held, and "AcquisitionStart" ran again: the camera acquires into no queued record
    kClosed,     // released: the camera is closed
};

enum class Call {
    kStart,
    kStartFailingAcquisitionStart,  // "AcquisitionStart" fails once
    kStop,
    kStopFailingRevoke,  // KvxFrameRevokeAll fails once
    kRelease,
};

const char* Name(State state) {
    switch (state) {
        case State::kIdle: return "Idle";
        case State::kCapturing: return "Capturing";
        case State::kRefused: return "Refused";
        case State::kHeld: return "Held";
        case State::kStalled: return "Stalled";
        case State::kClosed: return "Closed";
    }
    return "?";
}

const char* Name(Call call) {
    switch (call) {
        case Call::kStart: return "Start";
        case Call::kStartFailingAcquisitionStart: return "StartFailingAcquisitionStart";
        case Call::kStop: return "Stop";
        case Call::kStopFailingRevoke: return "StopFailingRevoke";
        case Call::kRelease: return "Release";
    }
    return "?";
}

struct Transition {
    State from;
    Call call;
    uint32_t result;
    State to;
};
void PrintTo(const Transition& row, std::ostream* out) { *out << Name(row.from) << " " << Name(row.call); }

const char* const kCamera = "DEV_QG0001";

class ChannelStateTest : public FrameTest, public ::testing::WithParamInterface<Transition> {
protected:
    // Channel 1 keeps its camera open, so that releasing channel 0 leaves the session in place.
    void SetUp() override {
        FrameCamera other;
        other.id = "DEV_AR0002";
        HandOut({FrameCamera(), other});
    }

    uint32_t Make(Call call) {
        switch (call) {
            case Call::kStart: return Start(0);
            case Call::kStartFailingAcquisitionStart:
                sim.InjectFault("KvxFeatureCommandRun", "AcquisitionStart", -13, 1);
                return Start(0);
            case Call::kStop: return Stop(0);
            case Call::kStopFailingRevoke: sim.InjectFault("KvxFrameRevokeAll", nullptr, -4, 1); return Stop(0);
            case Call::kRelease: return host.Release(descriptors[0], 0);
        }
        return 0xDEADBEEF;
    }

    void Reach(State state) {
        switch (state) {
            case State::kIdle: return;
            case State::kCapturing: ASSERT_EQ(Make(Call::kStart), 0u) << text.str(); return;
            case State::kRefused: ASSERT_EQ(Make(Call::kStartFailingAcquisitionStart), 1u) << text.str(); return;
            case State::kHeld:
                ASSERT_EQ(Make(Call::kStart), 0u) << text.str();
                ASSERT_EQ(Make(Call::kStopFailingRevoke), 1u);
                return;
            case State::kStalled:
                Reach(State::kHeld);
                ASSERT_EQ(Make(Call::kStart), 0u) << text.str();
                return;
            case State::kClosed: ASSERT_EQ(Make(Call::kRelease), 0u) << host.errorText.str(); return;
        }
    }

    // The state as the SDK shows it; frames of a capturing channel reach the host.
    void ExpectState(State state) {
        const bool open = sim.FireLineEdge(kCamera, "Line0") >= 0;
        const KvxSimCaptureState capture = sim.CaptureState(kCamera);
        const bool announced = capture.announced > 0;
        const bool engine = capture.engineRunning != 0;
        const bool acquiring = capture.acquiring != 0;
        switch (state) {
            case State::kIdle:
                EXPECT_TRUE(open);
                EXPECT_FALSE(announced || engine || acquiring);
                return;
            case State::kCapturing:
                EXPECT_TRUE(open && announced && engine && acquiring);
                EXPECT_TRUE(WaitForImage(0));
                return;
            case State::kRefused:
                EXPECT_TRUE(open && announced && engine);
                EXPECT_FALSE(acquiring);
                return;
            case State::kHeld:
                EXPECT_TRUE(open && announced);
                EXPECT_FALSE(engine || acquiring);
                return;
            case State::kStalled:
                EXPECT_TRUE(open && announced && acquiring);
                EXPECT_FALSE(engine);
                return;
            case State::kClosed:
                EXPECT_FALSE(open);
                EXPECT_FALSE(announced || engine || acquiring);
                return;
        }
    }
};

TEST_P(ChannelStateTest, CallLeadsToItsState) {
    const Transition& row = GetParam();
    Reach(row.from);
    if (HasFatalFailure()) return;
    ExpectState(row.from);
    EXPECT_EQ(Make(row.call), row.result) << text.str() << host.errorText.str();
    ExpectState(row.to);
}

// clang-format off
const Transition kTransitions[] = {
    {State::kIdle,      Call::kStart,                        0, State::kCapturing},
    {State::kIdle,      Call::kStartFailingAcquisitionStart, 1, State::kRefused},
    {State::kIdle,      Call::kStop,                         0, State::kIdle},
    {State::kIdle,      Call::kRelease,                      0, State::kClosed},
    {State::kCapturing, Call::kStart,                        0, State::kCapturing},
    {State::kCapturing, Call::kStartFailingAcquisitionStart, 0, State::kCapturing},
    {State::kCapturing, Call::kStop,                         0, State::kIdle},
    {State::kCapturing, Call::kStopFailingRevoke,            1, State::kHeld},
    {State::kCapturing, Call::kRelease,                      0, State::kClosed},
    {State::kRefused,   Call::kStart,                        0, State::kCapturing},
    {State::kRefused,   Call::kStop,                         0, State::kIdle},
    {State::kRefused,   Call::kRelease,                      0, State::kClosed},
    // A stop that failed at the revocation leaves the channel prepared in the adapter's eyes: a
    // start runs "AcquisitionStart" again but does not prepare, so no record is queued; a second
    // stop finishes what the first one began.
    {State::kHeld,      Call::kStart,                        0, State::kStalled},
    {State::kHeld,      Call::kStop,                         0, State::kIdle},
    {State::kHeld,      Call::kRelease,                      0, State::kClosed},
    {State::kStalled,   Call::kStop,                         0, State::kIdle},
    {State::kStalled,   Call::kRelease,                      0, State::kClosed},
    {State::kClosed,    Call::kStart,                        1, State::kClosed},
    {State::kClosed,    Call::kStop,                         1, State::kClosed},
    {State::kClosed,    Call::kRelease,                      0, State::kClosed},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Transitions, ChannelStateTest, ::testing::ValuesIn(kTransitions),
                         [](const ::testing::TestParamInfo<Transition>& info) {
                             return std::string(Name(info.param.from)) + "_" + Name(info.param.call);
                         });

}  // namespace
}  // namespace frametest
