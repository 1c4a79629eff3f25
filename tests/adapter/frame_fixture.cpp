// frame_fixture.cpp - the acquiring test host.
#include "tests/adapter/frame_fixture.h"

#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace frametest {

namespace {

// Upper bound for each WaitUntil call. A wait ends at the first poll that holds, so a generous
// limit costs time only in a test that is about to fail.
constexpr auto kWaitLimit = std::chrono::seconds(10);

// Polls `done` until it holds or the limit passed.
template <typename Done>
bool WaitUntil(Done done) {
    // The steady clock cannot be set back or forward, so a change of the system time neither
    // stretches nor cuts the wait.
    const auto until = std::chrono::steady_clock::now() + kWaitLimit;
    // The condition is tested before the clock, so one that already holds succeeds without a
    // sleep.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

std::vector<uint8_t> Pattern(uint64_t frameId, size_t size) {
    std::vector<uint8_t> bytes(size);
    // The cast keeps the low eight bits. Frame 0xFFFFFFF0 therefore starts with 0xF0 and wraps to
    // 0x00 at byte 16, and the next frame starts with 0xF1, which lets a test tell neighbouring
    // frames apart.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(frameId + i);
    return bytes;
}

// The last 64 bytes are the guard. Image and guard start with the same fill, so bytes the adapter
// leaves alone stay recognisable in both.
ImageBuffer::ImageBuffer(size_t size) : size_(size), bytes_(size + 64, kFill) {}

bool ImageBuffer::GuardUntouched() const {
    for (size_t i = size_; i < bytes_.size(); ++i)
        if (bytes_[i] != kFill) return false;
    return true;
}

// The ASSERT macros need a function returning void, and a failure leaves this function but not the
// test that called it.
void FrameTest::HandOut(const std::vector<FrameCamera>& cameras) {
    std::vector<harness::SimCamera> sims;
    for (const FrameCamera& camera : cameras) sims.push_back(ToSimCamera(camera));
    sim.LoadConfiguration(harness::ConfigJson(sims));
    descriptors.clear();
    descriptors.reserve(cameras.size());
    // A camera's position in the list becomes its channel number, which is what lets Channel()
    // index the descriptors directly.
    for (size_t i = 0; i < cameras.size(); ++i) {
        descriptors.emplace_back();
        ASSERT_EQ(host.GetVideoChannel(static_cast<int32_t>(i), descriptors.back()), 0) << host.errorText.str();
        ASSERT_EQ(descriptors.back()->status, 0) << host.errorText.str();
    }
    sim.ClearJournal();
}

uint32_t FrameTest::Start(int64_t channel) {
    text.Reset();
    return Channel(channel).StartAcquisition(text.get(), channel);
}

uint32_t FrameTest::Stop(int64_t channel) {
    text.Reset();
    return Channel(channel).StopAcquisition(text.get(), channel);
}

uint32_t FrameTest::ImageStatus(int64_t channel) {
    // A conspicuous start value shows up in a failure message if the call returned without writing
    // the status.
    uint32_t status = 0xDEADBEEF;
    text.Reset();
    // EXPECT rather than ASSERT, because this function returns a value.
    EXPECT_EQ(Channel(channel).GetImageStatus(text.get(), channel, &status), 0u);
    return status;
}

uint32_t FrameTest::Attributes(int64_t channel, ImageAttributes& attributes, uint32_t& status) {
    text.Reset();
    return Channel(channel).GetImageAttributes(text.get(), channel, &attributes, &status);
}

uint32_t FrameTest::Fetch(int64_t channel, void* destination, uint32_t& status) {
    text.Reset();
    return Channel(channel).GetImage(text.get(), channel, destination, &status);
}

::testing::AssertionResult FrameTest::WaitForImage(int64_t channel) {
    // Each poll goes through ImageStatus, which resets the shared error text, so a text left by an
    // earlier call must be read before waiting.
    if (WaitUntil([&] { return ImageStatus(channel) == kImageStatusReady; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no image on channel " << channel;
}

::testing::AssertionResult FrameTest::WaitForLog(const std::string& needle, size_t count) {
    size_t seen = 0;
    // Each poll counts over the whole log, and the last count is kept for the failure message.
    // More lines than asked for also pass, so a test that needs an exact number checks it
    // afterwards.
    if (WaitUntil([&] { return (seen = harness::CountContaining(Log(), needle)) >= count; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << seen << " of " << count << " log lines with \"" << needle << "\"";
}

::testing::AssertionResult FrameTest::WaitForCallbacks(const char* cameraId, uint64_t count) {
    uint64_t seen = 0;
    if (WaitUntil([&] {
            const KvxSimFrameCounters counters = sim.FrameCounters(cameraId);
            // Frames the simulator counts as lost are left out of the sum.
            return (seen = counters.delivered + counters.incomplete) >= count;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << seen << " of " << count << " frame callbacks of " << cameraId;
}

}  // namespace frametest
