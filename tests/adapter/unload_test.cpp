// The exit handler at library unload and at process end, each in a process of its own.
#include <algorithm>
#include <fstream>

#include "platform/support/support.h"
#include "tests/adapter/adapter_fixture.h"
#include "tests/harness/exit_code.h"

using harness::ConfigJson;
using harness::CountContaining;
using harness::ExpectInOrder;
using harness::SimCamera;

namespace {

constexpr unsigned kScenarioTimeoutMs = 30000;

struct ExitRow {
    const char* mode;
};
void PrintTo(const ExitRow& row, std::ostream* out) { *out << row.mode; }

// On Windows the process's end detaches the SDK (loaded after the adapter) before the adapter's
// exit handler runs, with every other thread gone, perhaps inside a lock: the handler then does
// nothing at all. A library unload, and the end of a Linux process, still close and shut down.
#ifdef _WIN32
constexpr bool kProcessEndSkipsTheSdk = true;
#else
constexpr bool kProcessEndSkipsTheSdk = false;
#endif
// An exit handler that leaves the session to a host thread still inside the adapter at an unload
// keeps the DLL mapped for it on Windows; glibc's dlclose unmaps the library whatever its exit
// handlers do, so there a thread that came back into the adapter's code would fault.
#ifdef _WIN32
constexpr bool kUnloadKeepsTheAdapterMapped = true;
#else
constexpr bool kUnloadKeepsTheAdapterMapped = false;
#endif

class ExitHandlerTest : public ::testing::TestWithParam<ExitRow> {
protected:
    bool ExitCallsTheSdk() const { return !(kProcessEndSkipsTheSdk && GetParam().mode == std::string("end")); }
    // What an exit handler that does nothing at process end leaves: no entry of its own after
    // the scenario's (nor the table's release), and no SDK call after the hand-out's.
    void ExpectNothingDoneAtProcessEnd() {
        const std::vector<std::string> log = env.LogMessages();
        EXPECT_EQ(CountContaining(log, "Exit"), 0u);
        EXPECT_EQ(CountContaining(log, "ShutdownAdapter"), 0u);
        EXPECT_EQ(CountContaining(log, "CAdapterData::Free"), 0u);
        EXPECT_EQ(CountContaining(env.JournalFileLines(), "KvxShutdown()"), 0u);
    }
    harness::ExitCode RunScenario(const std::string& mode) {
        return platform::RunProcess(harness::JoinPath(harness::BinDirectory(), ADAPTER_SCENARIO_FILE), mode,
                                    kScenarioTimeoutMs);
    }
    harness::TestEnvironment env;
};

// A camera left open after the hand-out: its close at channel opening fails once.
SimCamera OpenCamera() {
    SimCamera camera;
    camera.closeStatus = -13;
    camera.closeFailures = 1;
    return camera;
}

TEST_P(ExitHandlerTest, ClosesTheOpenCameraAndShutsDown) {
    env.UseConfigFile(ConfigJson({OpenCamera(), SecondCamera()}));
    ASSERT_EQ(RunScenario(GetParam().mode), 0) << "the scenario ended by itself, without hanging";
    if (!ExitCallsTheSdk()) return ExpectNothingDoneAtProcessEnd();

    const std::vector<std::string> log = env.LogMessages();
    ExpectInOrder(log, {"GetVideoChannel: Video channelID 1 found and initialized!", "Exit",
                        "Exit: Camera CLOSED successfully. channelID 0 (QG-125M [DEV_QG0001])", "ShutdownAdapter"});
    EXPECT_EQ(CountContaining(log, "Exit: Camera CLOSED successfully. channelID 1"), 0u) << "closed at its opening";
    EXPECT_EQ(log.back(), "CAdapterData::Free");
    ExpectInOrder(env.JournalFileLines(),
                  {"KvxCaptureQueueFlush(camera:DEV_QG0001) -> 0", "KvxFrameRevokeAll(camera:DEV_QG0001) -> 0",
                   "KvxCameraClose(camera:DEV_QG0001) -> 0", "KvxShutdown()"});
}

TEST_P(ExitHandlerTest, ReportsFlushAndRevokeFailuresInItsOwnWords) {
    env.UseConfigFile(ConfigJson({OpenCamera()}, R"("faults": [
        {"entry": "KvxCaptureQueueFlush", "status": -4, "times": 1},
        {"entry": "KvxFrameRevokeAll", "status": -4, "times": 1}])"));
    ASSERT_EQ(RunScenario(GetParam().mode), 0);
    if (!ExitCallsTheSdk()) return ExpectNothingDoneAtProcessEnd();
    ExpectInOrder(env.LogMessages(),
                  {"Exit: channelID:0. KvxCaptureQueueFlush FAILED.", "Exit: channelID:0. KvxFrameRevokeAll FAILED.",
                   "Exit: Camera CLOSED successfully. channelID 0", "ShutdownAdapter"});
}

TEST_P(ExitHandlerTest, WithNothingOpenOnlyShutsDown) {
    env.UseConfigFile(ConfigJson({SimCamera()}));
    ASSERT_EQ(RunScenario(GetParam().mode), 0);
    if (!ExitCallsTheSdk()) return ExpectNothingDoneAtProcessEnd();
    const std::vector<std::string> log = env.LogMessages();
    ExpectInOrder(log, {"Exit", "ShutdownAdapter"});
    EXPECT_EQ(CountContaining(log, "Exit:"), 0u);
    EXPECT_EQ(CountContaining(env.JournalFileLines(), "KvxShutdown()"), 1u);
}

// A camera that sends 1000 frames a second from "AcquisitionStart" on, with or without a buffer.
SimCamera StreamingCamera(const char* id) {
    SimCamera camera;
    camera.id = id;
    camera.features = R"({"name": "Width", "type": "Int", "value": 64}, {"name": "Height", "type": "Int", "value": 48},
        {"name": "PixelFormat", "type": "Enum", "entries": [{"name": "Mono8", "value": 17301505}]},
        {"name": "TriggerMode", "type": "Enum", "entries": ["Off", "On"]},
        {"name": "AcquisitionStart", "type": "Command"}, {"name": "AcquisitionStop", "type": "Command"},
        {"name": "TriggerSoftware", "type": "Command"})";
    camera.extra = R"("frameRate": 1000)";
    return camera;
}

// Frames still arriving while the library goes or the process ends: the exit handler withdraws
// and closes every camera and the process ends by itself.
TEST_P(ExitHandlerTest, ClosesCamerasThatAreStillAcquiring) {
    env.UseConfigFile(ConfigJson({StreamingCamera("DEV_A"), StreamingCamera("DEV_B")}));
    ASSERT_EQ(RunScenario(std::string(GetParam().mode) + "-acquiring"), 0) << "ended by itself";
    if (!ExitCallsTheSdk()) return ExpectNothingDoneAtProcessEnd();

    const std::vector<std::string> log = env.LogMessages();
    ExpectInOrder(log, {"StartAcquisition: KvxFeatureCommandRun->AcquisitionStart success.", "Exit",
                        "Exit: Camera CLOSED successfully. channelID 0 (QG-125M [DEV_A])",
                        "Exit: Camera CLOSED successfully. channelID 1 (QG-125M [DEV_B])", "ShutdownAdapter"});
    EXPECT_EQ(log.back(), "CAdapterData::Free");
    EXPECT_GE(CountContaining(log, "FrameReceivedCallback: Frame stored in FIFO"), 6u);
    // Each camera's acquisition is ended before its buffers go.
    ExpectInOrder(env.JournalFileLines(),
                  {"KvxFeatureCommandRun(camera:DEV_A, \"AcquisitionStop\") -> 0", "KvxCaptureEnd(camera:DEV_A) -> 0",
                   "KvxCaptureQueueFlush(camera:DEV_A) -> 0", "KvxFrameRevokeAll(camera:DEV_A) -> 0",
                   "KvxCameraClose(camera:DEV_A) -> 0", "KvxFeatureCommandRun(camera:DEV_B, \"AcquisitionStop\") -> 0",
                   "KvxCaptureEnd(camera:DEV_B) -> 0", "KvxCaptureQueueFlush(camera:DEV_B) -> 0",
                   "KvxFrameRevokeAll(camera:DEV_B) -> 0", "KvxCameraClose(camera:DEV_B) -> 0", "KvxShutdown()"});
}

// The process ends while two host threads are still inside the adapter, one in a command that
// never completes and one reading: the exit handler frees nothing they use (it waits for the API
// mutex, or leaves the session to the process's end), and the process ends with its own code.
TEST(ExitWhileBusy, HostThreadsStillInsideCallbacksAtTheProcessEnd) {
    harness::TestEnvironment env;
    SimCamera camera;
    camera.features += R"(, {"name": "Hang", "type": "Command", "completion": "never"})";
    env.UseConfigFile(ConfigJson({camera}));
    EXPECT_EQ(harness::ExitCode(platform::RunProcess(harness::JoinPath(harness::BinDirectory(), ADAPTER_SCENARIO_FILE),
                                                     "end-busy", kScenarioTimeoutMs)),
              0);
    const std::vector<std::string> log = env.LogMessages();
    EXPECT_EQ(CountContaining(log, "KvxErrorBadHandle"), 0u) << "no call ran on a camera closed under it";
    // Whatever the exit handler could do, no SDK call follows the SDK's shutdown.
    const std::vector<std::string> journal = env.JournalFileLines();
    const auto shutdown = std::find_if(journal.begin(), journal.end(),
                                       [](const std::string& line) { return line.rfind("KvxShutdown(", 0) == 0; });
    const auto after = shutdown == journal.end() ? 0 : journal.end() - shutdown - 1;
    EXPECT_EQ(after, 0) << "journal lines after the SDK's shutdown";
}

// The host unloads the adapter while one of its threads is inside a callback, in an SDK call the
// simulator holds for 6 s: the exit handler waits its 2 s for the API mutex and then closes,
// frees and shuts down nothing under the thread, the SDK staying loaded with the session. Where
// the adapter stays mapped the thread's call returns and answers; elsewhere the process ends,
// with its own code, while the thread is still inside the SDK.
TEST(UnloadWhileBusy, AHostThreadHoldsTheApiMutexPastTheExitHandlersWait) {
    harness::TestEnvironment env;
    SimCamera camera;
    camera.features += R"(, {"name": "Slow", "type": "Command"})";
    env.UseConfigFile(ConfigJson(
        {camera}, R"("faults": [{"entry": "KvxFeatureCommandRun", "feature": "Slow", "delay": 6000, "times": 1}])"));
    const char* mode = kUnloadKeepsTheAdapterMapped ? "unload-busy-return" : "unload-busy";
    EXPECT_EQ(harness::ExitCode(platform::RunProcess(harness::JoinPath(harness::BinDirectory(), ADAPTER_SCENARIO_FILE),
                                                     mode, kScenarioTimeoutMs)),
              0)
        << "no crash, and on Windows the slow command answered 0";

    const std::vector<std::string> log = env.LogMessages();
    EXPECT_EQ(CountContaining(log, "Exit: The API mutex is still held by another thread. Nothing is closed or freed."),
              1u);
    EXPECT_EQ(CountContaining(log, "Exit: Camera CLOSED"), 0u);
    EXPECT_EQ(CountContaining(log, "ShutdownAdapter"), 0u);
    EXPECT_EQ(CountContaining(log, "CAdapterData::Free"), 0u);
    // The thread's camera opening is the last opening; nothing of the session is ended after it.
    const std::vector<std::string> journal = env.JournalFileLines();
    const auto opened = std::find_if(journal.rbegin(), journal.rend(), [](const std::string& line) {
                            return line.rfind("KvxCameraOpen(", 0) == 0;
                        }).base();
    ASSERT_NE(opened, journal.begin()) << "the busy thread opened its camera";
    for (auto line = opened; line != journal.end(); ++line) {
        for (const char* ending :
             {"KvxCameraClose(", "KvxCaptureQueueFlush(", "KvxFrameRevokeAll(", "KvxCaptureEnd(", "KvxShutdown("})
            EXPECT_NE(line->rfind(ending, 0), 0u) << *line;
    }
    const auto slowRuns = std::count_if(journal.begin(), journal.end(), [](const std::string& line) {
        return line.rfind("KvxFeatureCommandRun(", 0) == 0 && line.find("\"Slow\") -> 0") != std::string::npos;
    });
    EXPECT_EQ(slowRuns, kUnloadKeepsTheAdapterMapped ? 1 : 0) << "the slow run ended after the unload";
}

INSTANTIATE_TEST_SUITE_P(Paths, ExitHandlerTest, ::testing::Values(ExitRow{"unload"}, ExitRow{"end"}),
                         [](const ::testing::TestParamInfo<ExitRow>& info) {
                             return std::string(info.param.mode == std::string("unload") ? "LibraryUnload"
                                                                                         : "ProcessEnd");
                         });

}  // namespace
