// aravis_loss_test.cpp - the Aravis SDK home on a network that loses stream packets: the fake
// camera drops 1 % of them (with_fake_camera.sh --lost-per-thousand 10) and answers no resend
// request, so at 256 x 256 Mono8 (47 packets of 1400 bytes) about a third of its frames never
// come whole. Incomplete frames reach the contract's callback marked so and without an image,
// never the host; no path prints a GLib or Aravis warning. Runs only inside with_fake_camera.sh.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binding/korvel_api_access.h"
#include "host/common_params.h"
#include "host/image_attributes.h"
#include "platform/support/support.h"
#include "tests/aravis/aravis_home.h"
#include "tests/aravis/fake_camera_support.h"
#include "tests/aravis/glib_message_guard.h"
#include "tests/aravis/png_pattern.h"
#include "tests/harness/host_harness.h"
#include "tests/zikhost/zikhost_runner.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

using Clock = std::chrono::steady_clock;
// One image is 256 x 256 = 65536 bytes at one byte per pixel. Both sizes feed the camera setup,
// the region of interest and the ramp check, so a change here also shifts how many packets a frame
// needs and how often one breaks.
constexpr int kWidth = 256, kHeight = 256;
constexpr uint32_t kMono8 = 0x01080001u;

class AravisUnderLoss : public ::testing::Test {
protected:
    void SetUp() override {
        // A variable that is not set is a null pointer, which ASSERT_STREQ reports as a plain
        // failure. A fatal failure in SetUp keeps the case body from running, so no case waits for
        // broken frames on a network that loses nothing.
        ASSERT_STREQ(std::getenv("KVXARV_LOST_PER_THOUSAND"), "10")
            << "run through with_fake_camera.sh --lost-per-thousand 10";
        // Many frames in little time; the ramp keeps its unit scale at this exposure and gain 0.
        fakecam::SetFrameRateThroughAravis(100.0);
        fakecam::SetThroughAravis(kWidth, kHeight, fakecam::kUnitScaleExposureUs);
    }
    void TearDown() override { fakecam::ExpectNoGlibWarnings(); }
    harness::TestEnvironment env;
};

// The frame records a callback saw, each queued again at once.
struct Seen {
    // Guards the three lists, which the callback fills while the test polls the two counts.
    std::mutex mutex;
    // Copies, not pointers: the same eight records go round again, and a later frame overwrites
    // what an earlier one reported.
    std::vector<KvxFrame_t> complete, incomplete;
    std::vector<std::string> mismatches;
    // While set, the callback queues each record again through it; null lets the frames run out.
    CKorvelAPIAccess* sdk = nullptr;
    size_t Complete() {
        std::lock_guard<std::mutex> lock(mutex);
        return complete.size();
    }
    size_t Incomplete() {
        std::lock_guard<std::mutex> lock(mutex);
        return incomplete.size();
    }
};
// The callback's parameters carry no room for a test object, so it finds its lists here. Set
// before the first frame is queued and cleared after the shutdown, because it points at a local of
// the test.
Seen* seen = nullptr;

void KVX_CALL OnFrame(KvxHandle_t camera, KvxHandle_t, KvxFrame_t* frame) {
    {
        std::lock_guard<std::mutex> lock(seen->mutex);
        // The receive status alone sorts the frames. The ramp is checked for whole frames, with
        // the frame ID as its base; an incomplete frame promises no image to compare.
        if (frame->receiveStatus == KvxErrorSuccess) {
            seen->complete.push_back(*frame);
            const std::string mismatch = fakecam::PatternMismatch(static_cast<const uint8_t*>(frame->buffer),
                                                                  frame->width, frame->height, frame->frameID);
            if (!mismatch.empty()) seen->mismatches.push_back(mismatch);
        } else {
            seen->incomplete.push_back(*frame);
        }
    }
    // Queued again last, once the record is copied and the pixels compared, since from here on the
    // next frame may overwrite both. The lock is already released at this point.
    if (seen->sdk) seen->sdk->KvxCaptureFrameQueue(camera, frame, OnFrame);
}

// The number after `label` in `text`, -1 when `label` is not there.
long long NumberAfter(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + label.size());
}

TEST_F(AravisUnderLoss, IncompleteFramesComeMarkedAndWithoutAnImage) {
    CKorvelAPIAccess sdk(harness::KorvexHome("aravis"));
    ASSERT_TRUE(sdk.IsLoaded());
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    KvxHandle_t camera = nullptr;
    ASSERT_EQ(sdk.KvxCameraOpen(fakecam::kCameraId, KvxAccessModeFull, &camera), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxFeatureEnumSet(camera, "TriggerMode", "Off"), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxFeatureIntSet(camera, "GainRaw", int64_t{0}), KvxErrorSuccess);
    uint32_t payload = 0;
    ASSERT_EQ(sdk.KvxPayloadSizeGet(camera, &payload), KvxErrorSuccess);
    std::vector<KvxFrame_t> records(8);
    std::vector<std::vector<uint8_t>> buffers(records.size(), std::vector<uint8_t>(payload));
    Seen frames;
    frames.sdk = &sdk;
    seen = &frames;
    // Every image field starts as no frame would leave it, and more frames come than there are
    // records, so an incomplete frame that left any of them in place, a fresh record's or a
    // complete frame's before it, shows.
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].pixelFormat = records[i].width = records[i].height = 0xBAD;
        records[i].offsetX = records[i].offsetY = 0xBAD;
        records[i].imageSize = records[i].chunkSize = 0xBAD;
        records[i].buffer = buffers[i].data();
        records[i].bufferSize = payload;
    }
    ASSERT_NO_FATAL_FAILURE(harness::StartSdkCapture(sdk, camera, records, OnFrame));
    const size_t enough = 3 * records.size();
    EXPECT_TRUE(fakecam::WaitFor(
        [&] {
            return frames.Incomplete() >= 3 && frames.Complete() >= 3 &&
                   frames.Incomplete() + frames.Complete() >= enough;
        },
        std::chrono::seconds(20)));
    frames.sdk = nullptr;
    harness::EndSdkCapture(sdk, camera);
    seen = nullptr;

    ASSERT_GE(frames.incomplete.size(), 3u);
    ASSERT_GE(frames.complete.size(), 3u);
    ASSERT_GE(frames.incomplete.size() + frames.complete.size(), enough);
    for (const KvxFrame_t& f : frames.incomplete) {
        SCOPED_TRACE(f.frameID);
        EXPECT_EQ(f.receiveStatus, KvxErrorIncomplete);
        EXPECT_EQ(f.pixelFormat, 0u);
        EXPECT_EQ(f.width, 0u);
        EXPECT_EQ(f.height, 0u);
        EXPECT_EQ(f.offsetX, 0u);
        EXPECT_EQ(f.offsetY, 0u);
        EXPECT_EQ(f.imageSize, 0u);
        EXPECT_EQ(f.chunkSize, 0u);
    }
    for (const KvxFrame_t& f : frames.complete) {
        SCOPED_TRACE(f.frameID);
        EXPECT_EQ(f.pixelFormat, kMono8);
        EXPECT_EQ(f.width, static_cast<uint32_t>(kWidth));
        EXPECT_EQ(f.height, static_cast<uint32_t>(kHeight));
        EXPECT_EQ(f.offsetX, 0u);
        EXPECT_EQ(f.offsetY, 0u);
        EXPECT_EQ(f.imageSize, payload);
        EXPECT_EQ(f.chunkSize, 0u);
    }
    EXPECT_TRUE(frames.mismatches.empty()) << frames.mismatches.front();
}

TEST_F(AravisUnderLoss, OnlyCompleteImagesReachTheHost) {
    platform::SetEnvironment("KORVEX_HOME", harness::KorvexHome("aravis").c_str());
    harness::AdapterHost host;
    harness::HostDescriptor descriptor;
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << host.errorText.str();
    const VideoChannelDescriptor& d = *descriptor.get();
    CommonParams params = {};
    params.exposure = fakecam::kUnitScaleExposureUs / 1e6;
    params.acqContinuous = 1;
    params.roiwidth = kWidth;
    params.roiheight = kHeight;
    char* text = host.errorText.get();
    ASSERT_EQ(d.SetupCommonParams(text, 0, &params), 0u) << host.errorText.str();
    ASSERT_EQ(d.StartAcquisition(text, 0), 0u) << host.errorText.str();
    // Enough images that frames in between surely broke.
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    int fetched = 0;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (fetched < 40 && Clock::now() < end) {
        uint32_t word = kImageStatusEmpty;
        if (d.GetImageStatus(text, 0, &word) != 0 || word != kImageStatusReady) {
            platform::SleepMilliseconds(1);
            continue;
        }
        ImageAttributes attributes = {};
        attributes.layoutLevel = sizeof attributes;
        ASSERT_EQ(d.GetImageAttributes(text, 0, &attributes, &word), 0u) << host.errorText.str();
        ASSERT_EQ(attributes.width, static_cast<uint32_t>(kWidth));
        ASSERT_EQ(attributes.height, static_cast<uint32_t>(kHeight));
        ASSERT_EQ(d.GetImage(text, 0, pixels.data(), &word), 0u) << host.errorText.str();
        ASSERT_EQ(word, kImageStatusReady);
        EXPECT_EQ(fakecam::PatternMismatch(pixels.data(), kWidth, kHeight, pixels[0]), "") << "image " << fetched;
        ++fetched;
    }
    EXPECT_EQ(fetched, 40);
    EXPECT_EQ(d.StopAcquisition(text, 0), 0u) << host.errorText.str();
    EXPECT_EQ(host.Release(descriptor, 0), 0u) << host.errorText.str();
    // The stop counts the frames the adapter gave back unseen.
    const std::vector<std::string> log = env.LogMessages();
    const int counted = harness::FindLine(log, "StopAcquisition. channelID=0 FramesReceived=");
    ASSERT_NE(counted, -1);
    const size_t at = log[counted].find("Incomplete=");
    ASSERT_NE(at, std::string::npos) << log[counted];
    EXPECT_GT(std::atoi(log[counted].c_str() + at + 11), 0) << log[counted];
    // Beside it what the home counted of the stream.
    const int sdkCounted = harness::FindLine(log, "StopAcquisition. channelID=0 MissingPackets=");
    ASSERT_NE(sdkCounted, -1);
    EXPECT_GT(NumberAfter(log[sdkCounted], "MissingPackets="), 0) << log[sdkCounted];
    EXPECT_EQ(NumberAfter(log[sdkCounted], "ResentPackets="), 0) << log[sdkCounted];
    EXPECT_GT(NumberAfter(log[sdkCounted], "FramesGivenUp="), 0) << log[sdkCounted];
}

TEST_F(AravisUnderLoss, ZikhostGrabsWithoutAnyAravisMessage) {
    const std::string out = harness::JoinPath(env.TempDir(), "grab");
    const zikhost_test::Run run = zikhost_test::RunZikhost(
        env, "--sdk-home " + harness::KorvexHome("aravis") + " grab 0 --count 10 --exposure 0.01 --roi 0,0," +
                 std::to_string(kWidth) + "," + std::to_string(kHeight) + " --out " + out);
    ASSERT_EQ(run.exitCode, 0) << zikhost_test::Shown(run);
    // Both output streams of the run are searched, since a warning printed on either one would
    // reach the user.
    EXPECT_EQ(fakecam::GlibWarningLines(run.errors + run.output), "");
    for (int number = 1; number <= 10; ++number)
        EXPECT_EQ(fakecam::PngPatternMismatch(out, number, kWidth, kHeight), "");
}

// The counts that zikhost's summary takes from the home are those Aravis itself ends the stream
// with: its finalize lines, printed at ARV_DEBUG=stream:3.
TEST_F(AravisUnderLoss, ZikhostSummaryShowsAravisOwnStreamCounters) {
    platform::SetEnvironment("ARV_DEBUG", "stream:3");
    const zikhost_test::Run run = zikhost_test::RunZikhost(
        env, "--sdk-home " + harness::KorvexHome("aravis") + " stream 0 --seconds 2 --exposure 0.01 --roi 0,0," +
                 std::to_string(kWidth) + "," + std::to_string(kHeight));
    platform::SetEnvironment("ARV_DEBUG", nullptr);
    ASSERT_EQ(run.exitCode, 0) << zikhost_test::Shown(run);
    const size_t line = run.output.find("camera SDK: ");
    ASSERT_NE(line, std::string::npos) << run.output;
    const std::string summary = run.output.substr(line, run.output.find('\n', line) - line);
    std::printf("%s\n", summary.c_str());
    const long long missing = NumberAfter(summary, "camera SDK: ");
    const long long resent = NumberAfter(summary, "missing packet(s), ");
    const long long givenUp = NumberAfter(summary, "resent packet(s), ");
    EXPECT_GT(missing, 0) << summary;
    EXPECT_EQ(resent, 0) << "the fake camera answers no resend request: " << summary;
    EXPECT_GT(givenUp, 0) << summary;
    const std::string finalize = "[GvStream::finalize] ";
    ASSERT_NE(run.errors.find(finalize + "n_missing_packets"), std::string::npos) << run.errors;
    EXPECT_EQ(missing, NumberAfter(run.errors, finalize + "n_missing_packets      = ")) << run.errors;
    EXPECT_EQ(resent, NumberAfter(run.errors, finalize + "n_resent_packets       = ")) << run.errors;
    EXPECT_EQ(givenUp, NumberAfter(run.errors, finalize + "n_failures             = ")) << run.errors;
}

}  // namespace
