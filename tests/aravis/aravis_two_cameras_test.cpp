// aravis_two_cameras_test.cpp - two fake cameras at once, GV01 on 127.0.0.1 and GV02 on 127.0.0.2
// (with_fake_camera.sh --second-camera): named by address without a broadcast, listed as two
// channels, and streaming together through the adapter, each camera's frames in its own channel.
// Runs only inside with_fake_camera.sh.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "binding/korvel_api_access.h"
#include "host/common_params.h"
#include "host/image_attributes.h"
#include "platform/support/support.h"
#include "tests/aravis/fake_camera_support.h"
#include "tests/aravis/glib_message_guard.h"
#include "tests/harness/host_harness.h"
#include "tests/zikhost/zikhost_runner.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

using Clock = std::chrono::steady_clock;

// Each test runs between two hooks. A fatal failure in SetUp skips the test body, but TearDown
// still runs, so the environment is put back and the GLib messages are checked in that case too.
class TwoCameras : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("KVXARV_SECOND_CAMERA_PID"), nullptr)
            << "run through with_fake_camera.sh --second-camera";
    }
    void TearDown() override {
        // The variable belongs to the process, not to a test: left in place, the addresses named
        // by one test would still be in force for the next.
        platform::SetEnvironment("KVXARV_CAMERA_ADDRESSES", nullptr);
        fakecam::ExpectNoGlibWarnings();
    }
};

// Registered first, while this process has not asked Aravis for its device list yet.
TEST_F(TwoCameras, CamerasNamedByAddressOpenWithoutABroadcast) {
    // In the order named; an address where nothing answers is left out.
    platform::SetEnvironment("KVXARV_CAMERA_ADDRESSES", "127.0.0.2, 127.0.0.9 127.0.0.1,127.0.0.2");
    CKorvelAPIAccess sdk(harness::KorvexHome("aravis"));
    ASSERT_TRUE(sdk.IsLoaded());
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    uint32_t count = 0;
    ASSERT_EQ(sdk.KvxCamerasList(nullptr, 0u, &count, kKvxCameraInfoSize), KvxErrorSuccess);
    ASSERT_EQ(count, 2u);
    KvxCameraInfo records[2] = {};
    ASSERT_EQ(sdk.KvxCamerasList(records, 2u, &count, kKvxCameraInfoSize), KvxErrorSuccess);
    // GV02 comes first because its address was named first; a list sorted by address or serial
    // would fail here.
    const char* const expected[][2] = {{"127.0.0.2", "GV02"}, {"127.0.0.1", "GV01"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i][0]);
        EXPECT_STREQ(records[i].cameraId, expected[i][0]);
        EXPECT_STREQ(records[i].serial, expected[i][1]);
        EXPECT_STREQ(records[i].model, fakecam::kModel);
        EXPECT_STREQ(records[i].interfaceId, "GigEVision");
        // The ID opens the camera at that address.
        KvxHandle_t camera = nullptr;
        ASSERT_EQ(sdk.KvxCameraOpen(records[i].cameraId, KvxAccessModeFull, &camera), KvxErrorSuccess);
        char serial[32] = {};
        uint32_t filled = 0;
        // The serial is read from the opened camera itself, so a record that is right but whose ID
        // leads to the other camera is still caught.
        EXPECT_EQ(sdk.KvxFeatureStringGet(camera, "DeviceID", serial, 32u, &filled), KvxErrorSuccess);
        EXPECT_STREQ(serial, expected[i][1]);
        EXPECT_EQ(sdk.KvxCameraClose(camera), KvxErrorSuccess);
    }
    sdk.KvxShutdown();
    // arv_get_n_devices reports what the last update of the device list found and does not search
    // by itself, so zero after the listing and both opens means that no update took place in this
    // process.
    EXPECT_EQ(arv_get_n_devices(), 0u) << "Aravis's own discovery never ran";
}

// zikhost's --camera-address is the variable's face on the command line: the cameras it names,
// in its order, and only those.
TEST_F(TwoCameras, ZikhostListsTheCamerasItsAddressOptionNames) {
    harness::TestEnvironment env;
    struct Row {
        const char* addresses;
        std::vector<std::string> serials;  // by channel
    };
    // The first row shows that the camera not named stays out; the second names the higher address
    // first, so that sorted output would not pass.
    const Row rows[] = {{"127.0.0.2", {"GV02"}}, {"127.0.0.2,127.0.0.1", {"GV02", "GV01"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.addresses);
        const zikhost_test::Run run = zikhost_test::RunZikhost(
            env, "--sdk-home " + harness::KorvexHome("aravis") + " --camera-address " + row.addresses + " list");
        ASSERT_EQ(run.exitCode, 0) << zikhost_test::Shown(run);
        std::vector<std::string> serials;
        // Serials are gathered in the order of the output lines, so the comparison below checks
        // order as well as content, and a camera listed twice would show as an extra entry.
        for (const std::string& line : run.OutputLines())
            for (const char* serial : {"GV01", "GV02"})
                if (line.find(serial) != std::string::npos) serials.push_back(serial);
        EXPECT_EQ(serials, row.serials) << run.output;
        EXPECT_NE(run.output.find(std::to_string(row.serials.size()) + " channel(s)"), std::string::npos) << run.output;
    }
}

// What one channel was asked for and what polling it brought. Mismatches are collected instead of
// ending the test, so that both cameras go on streaming and the verdict falls after the loop.
struct Channel {
    harness::HostDescriptor descriptor;
    int width = 0, height = 0;
    std::vector<std::string> mismatches;
    int images = 0;
};

// Gain 0 through Aravis itself, on the camera at `address`: the ramp's unit scale.
void ZeroGainThroughAravis(const char* address) {
    ArvCamera* camera = arv_camera_new(address, nullptr);
    // A fatal failure here leaves this helper only; the calling test is marked failed but goes on.
    ASSERT_NE(camera, nullptr) << address;
    GError* error = nullptr;
    arv_camera_set_integer(camera, "GainRaw", 0, &error);
    // The message is put together only when the check fails, so a null error is not dereferenced.
    EXPECT_EQ(error, nullptr) << address << ": " << error->message;
    g_clear_error(&error);
    // The handle is given up before the adapter opens the camera, since a GigE Vision camera
    // grants control to one application at a time. The gain stays set in the camera.
    g_object_unref(camera);
}

TEST_F(TwoCameras, StreamTogetherEachCameraInItsChannel) {
    ZeroGainThroughAravis("127.0.0.1");
    ZeroGainThroughAravis("127.0.0.2");
    harness::TestEnvironment env;
    platform::SetEnvironment("KORVEX_HOME", harness::KorvexHome("aravis").c_str());
    harness::AdapterHost host;
    Channel channels[2];
    ASSERT_EQ(host.GetVideoChannel(0, channels[0].descriptor), 0) << host.errorText.str();
    ASSERT_EQ(host.GetVideoChannel(1, channels[1].descriptor), 0) << host.errorText.str();
    harness::HostDescriptor beyond;
    EXPECT_EQ(host.GetVideoChannel(2, beyond), 1) << "two cameras, two channels";
    // A set, because either camera may be channel 0. Two channels showing the same camera would
    // leave one element and fail the comparison.
    std::set<std::string> serials;
    for (Channel& channel : channels) {
        EXPECT_EQ(channel.descriptor->status, 0);
        serials.insert(channel.descriptor->serialNumber);
    }
    EXPECT_EQ(serials, (std::set<std::string>{"GV01", "GV02"}));

    // A size of its own for each camera: a frame in the wrong channel shows by its size, and its
    // ramp by the frame ID that camera counts.
    channels[0].width = 160, channels[0].height = 96;
    // Both sizes come to 15360 pixels (160 x 96 and 96 x 160), so a swapped frame would not show
    // by its byte count, only by its width and height.
    channels[1].width = 96, channels[1].height = 160;
    char* text = host.errorText.get();
    for (int i = 0; i < 2; ++i) {
        CommonParams params = {};
        // The constant is in microseconds, the host's parameter in seconds.
        params.exposure = fakecam::kUnitScaleExposureUs / 1e6;
        params.acqContinuous = 1;
        params.roiwidth = channels[i].width;
        params.roiheight = channels[i].height;
        ASSERT_EQ(channels[i].descriptor->SetupCommonParams(text, i, &params), 0u) << host.errorText.str();
    }
    // Both cameras are started before the first poll, so that their streams overlap.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(channels[i].descriptor->StartAcquisition(text, i), 0u) << host.errorText.str();
    constexpr int kImages = 12;
    const auto end = Clock::now() + std::chrono::seconds(20);
    // Runs until the slower channel has its 12 images or 20 seconds are over. The faster one is
    // still fetched meanwhile and may pass 12, hence the lower bound in the check afterwards.
    while ((channels[0].images < kImages || channels[1].images < kImages) && Clock::now() < end) {
        bool fetched = false;
        for (int i = 0; i < 2; ++i) {
            Channel& channel = channels[i];
            const VideoChannelDescriptor& d = *channel.descriptor.get();
            uint32_t word = kImageStatusEmpty;
            // A failed status call counts as no image yet; if it persists, it shows as too few
            // images once the time is up.
            if (d.GetImageStatus(text, i, &word) != 0 || word != kImageStatusReady) continue;
            ImageAttributes attributes = {};
            attributes.layoutLevel = sizeof attributes;
            ASSERT_EQ(d.GetImageAttributes(text, i, &attributes, &word), 0u) << host.errorText.str();
            // The size must hold before the fetch, because the buffer below is sized from the
            // requested width and height at one byte per pixel.
            ASSERT_EQ(attributes.width, static_cast<uint32_t>(channel.width)) << "channel " << i;
            ASSERT_EQ(attributes.height, static_cast<uint32_t>(channel.height)) << "channel " << i;
            std::vector<uint8_t> pixels(static_cast<size_t>(channel.width) * channel.height);
            ASSERT_EQ(d.GetImage(text, i, pixels.data(), &word), 0u) << host.errorText.str();
            // The host is given no frame ID, so the first pixel, where the ramp starts, stands in
            // for it. This checks the ramp across the image, not which frame it is.
            const std::string mismatch =
                fakecam::PatternMismatch(pixels.data(), channel.width, channel.height, pixels[0]);
            if (!mismatch.empty()) channel.mismatches.push_back(mismatch);
            ++channel.images;
            fetched = true;
        }
        // Sleeps only after a round in which neither channel had an image, so waiting frames are
        // drained without delay.
        if (!fetched) platform::SleepMilliseconds(2);
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(channels[i].images, kImages);
        // front() is evaluated only on failure, when the list holds at least one entry.
        EXPECT_TRUE(channels[i].mismatches.empty()) << channels[i].mismatches.front();
        EXPECT_EQ(channels[i].descriptor->StopAcquisition(text, i), 0u) << host.errorText.str();
    }
    EXPECT_EQ(host.Release(channels[1].descriptor, 1), 0u) << host.errorText.str();
    EXPECT_EQ(host.Release(channels[0].descriptor, 0), 0u) << host.errorText.str();
}

}  // namespace
