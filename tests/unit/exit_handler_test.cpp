// The exit handler's waits: bounded for the exit handler, which leaves the session alone when
// another thread still holds the API mutex or the frame mutex, and not bounded for a host's
// calls. Run on the adapter's own objects, since no host can hold either mutex from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "adapter/adapter_state.h"
#include "adapter/callbacks.h"
#include "adapter/shutdown.h"
#include "host/video_channel_descriptor.h"
#include "tests/harness/host_harness.h"
#include "tests/harness/sim_configs.h"

namespace adapter {

extern "C" int32_t HOST_CALL GetVideoChannel(char* errorText, int32_t channelID, VideoChannelDescriptor* descriptor);

// Holds the exchange's mutex as a delivery thread does while it stores a frame.
class FrameExchangeProbe {
public:
    static FrameMutex& Mutex(FrameExchange& exchange) { return exchange.mutex_; }
};

}  // namespace adapter

using namespace adapter;
using harness::CountContaining;

namespace {

// A thread that holds a lock from the start until it is told to give it back (or for `hold`).
class Holder {
public:
    template <typename Lockable>
    Holder(Lockable& lockable, std::chrono::milliseconds hold = std::chrono::milliseconds::max()) {
        std::promise<void> taken;
        std::future<void> held = taken.get_future();
        thread_ = std::thread([&lockable, hold, this, taken = std::move(taken)]() mutable {
            lockable.lock();
            taken.set_value();
            if (hold == std::chrono::milliseconds::max())
                released_.get_future().wait();
            else
                std::this_thread::sleep_for(hold);
            lockable.unlock();
        });
        held.wait();
    }
    ~Holder() {
        Release();
        thread_.join();
    }
    void Release() {
        if (!releasedOnce_) released_.set_value();
        releasedOnce_ = true;
    }

private:
    std::promise<void> released_;
    bool releasedOnce_ = false;
    std::thread thread_;
};

class ExitHandlerWaits : public ::testing::Test {
protected:
    // One camera, left open after the hand-out (its close at channel opening fails once).
    void SetUp() override {
        harness::SimCamera camera;
        camera.closeStatus = -13;
        camera.closeFailures = 1;
        env.UseConfigFile(harness::ConfigJson({camera}));
        char text[kHostTextSize] = {};
        VideoChannelDescriptor descriptor = {};
        descriptor.layoutLevel = 609;
        ASSERT_EQ(GetVideoChannel(text, 0, &descriptor), 0) << text;
        ASSERT_NE(g_session->Table().entries[0].cameraHandle, nullptr);
    }
    // Exit left everything as it was: the session, its open camera, the SDK started.
    void ExpectSessionLeftAlone(const char* holder) {
        ASSERT_NE(g_session, nullptr);
        EXPECT_NE(g_session->Table().entries[0].cameraHandle, nullptr);
        const std::vector<std::string> journal = env.JournalFileLines();
        EXPECT_EQ(CountContaining(journal, "KvxCameraClose(camera:DEV_QG0001) -> 0"), 0u);
        EXPECT_EQ(CountContaining(journal, "KvxShutdown()"), 0u);
        const std::vector<std::string> log = env.LogMessages();
        EXPECT_EQ(CountContaining(log, std::string("Exit: ") + holder +
                                           " still held by another thread. Nothing is closed or freed."),
                  1u);
        EXPECT_EQ(CountContaining(log, "ShutdownAdapter"), 0u);
    }

    harness::TestEnvironment env;
};

// Twice, as each of two initialisations registered it: the second run leaves at once what the
// first left (one line, one wait). The next case's initialisation lets the handler work again.
TEST_F(ExitHandlerWaits, AnotherThreadInsideACallbackKeepsTheSession) {
    Holder inside(g_loaded.apiMutex);
    Exit();
    Exit();
    ExpectSessionLeftAlone("The API mutex is");
}

TEST_F(ExitHandlerWaits, AFrameCallbackThatKeepsTheFrameMutexKeepsTheSession) {
    Holder delivering(FrameExchangeProbe::Mutex(g_loaded.frames));
    Exit();
    ExpectSessionLeftAlone("The frame mutex is");
}

// A host's release waits for the frame mutex as long as it takes (here beyond the exit
// handler's bound) and then closes the camera.
TEST_F(ExitHandlerWaits, AReleaseWaitsForTheFrameMutexAsLongAsItTakes) {
    char text[kHostTextSize] = {};
    uint32_t result = 1;
    {
        Holder delivering(FrameExchangeProbe::Mutex(g_loaded.frames), std::chrono::milliseconds(2500));
        result = ReleaseVideoChannel(text, 0);
    }
    EXPECT_EQ(result, 0u) << text;
    EXPECT_EQ(CountContaining(env.JournalFileLines(), "KvxCameraClose(camera:DEV_QG0001) -> 0"), 1u);
    EXPECT_EQ(g_session, nullptr) << "the last open camera's release shuts down";
}

}  // namespace
