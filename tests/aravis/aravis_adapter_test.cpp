// aravis_adapter_test.cpp - the adapter on the Aravis SDK home, against Aravis's simulated GigE
// Vision camera, through the host's door. Runs only inside with_fake_camera.sh; the camera is
// prepared and checked through Aravis itself, as a second host would see it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/common_params.h"
#include "host/feature_types.h"
#include "host/image_attributes.h"
#include "platform/support/support.h"
#include "sdk/status_name.h"
#include "tests/aravis/aravis_home.h"
#include "tests/aravis/fake_camera_support.h"
#include "tests/aravis/glib_message_guard.h"
#include "tests/harness/exit_code.h"
#include "tests/harness/host_harness.h"

namespace {

using harness::FindLine;
using harness::HostDescriptor;
using harness::HostText;

using harness::AravisHome;
using harness::Reason;

class AravisAdapter : public ::testing::Test {
protected:
    void TearDown() override { fakecam::ExpectNoGlibWarnings(); }
    std::vector<std::string> Log() const { return env.LogMessages(); }
    uint32_t Read(const char* name, HostText& value) {
        host.errorText.Reset();
        return descriptor->ReadValue(host.errorText.get(), 0, name, value.get());
    }
    uint32_t Write(const char* name, const char* value) {
        host.errorText.Reset();
        return descriptor->WriteValue(host.errorText.get(), 0, name, value);
    }
    // The host's view of every listed feature: name to host type code.
    std::map<std::string, uint32_t> ListedFeatures() {
        std::map<std::string, uint32_t> listed;
        for (int32_t index = 0; index < 10000; ++index) {
            HostText name;
            if (descriptor->GetFeatureName(host.errorText.get(), 0, index, name.get()) != 0) break;
            uint32_t type = 0;
            EXPECT_EQ(descriptor->GetFeatureType(host.errorText.get(), 0, name.str().c_str(), &type), 0u) << name.str();
            listed[name.str()] = type;
        }
        return listed;
    }

    harness::TestEnvironment env;
    AravisHome home;
    harness::AdapterHost host;
    HostDescriptor descriptor;
};

TEST_F(AravisAdapter, HandsOutTheCameraWithWhatTheCameraSays) {
    // Another host leaves the camera at values of its own choice; the channel must show them.
    fakecam::SetThroughAravis(640, 480, 2500.0);
    double exposureMin = 0.0, exposureMax = 0.0;
    fakecam::ExposureBoundsThroughAravis(&exposureMin, &exposureMax);

    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << host.errorText.str();
    EXPECT_EQ(descriptor->status, 0) << host.errorText.str();
    EXPECT_STREQ(descriptor->displayName, "Korvex/Other: Fake");
    EXPECT_STREQ(descriptor->serialNumber, fakecam::kSerial);
    EXPECT_EQ(descriptor->width, 640);
    EXPECT_EQ(descriptor->height, 480);
    EXPECT_DOUBLE_EQ(descriptor->exposureTime, 0.0025);
    EXPECT_DOUBLE_EQ(descriptor->exposureTimeMin, exposureMin);
    HostDescriptor beyond;
    EXPECT_EQ(host.GetVideoChannel(1, beyond), 1) << "one camera in the namespace";

    const std::vector<std::string> log = Log();
    EXPECT_NE(
        FindLine(log, "InitializeVideoChannel: Camera OPENED successfully. channelID 0 (Fake [Aravis-Fake-GV01])"), -1);
    EXPECT_NE(FindLine(log, "for channelID 0 (Fake [Aravis-Fake-GV01])"), -1);
    EXPECT_NE(FindLine(log,
                       "bExposureTimeAvail=0, bExposureTimeAbsAvail=1, bTriggerSourceAvail=1, "
                       "bTriggerActivationAvail=1, bExposureModeAvail=0, bTriggerModeAvail=1"),
              -1);
    const int negotiated = FindLine(log, "GigEAdjustPacketSize: GVSPAdjustPacketSize set to ");
    ASSERT_NE(negotiated, -1);
    EXPECT_GE(std::atoll(log[negotiated].substr(log[negotiated].rfind(' ') + 1).c_str()), 576);
    EXPECT_NE(FindLine(log, "InitializeVideoChannel: Camera CLOSED successfully. channelID 0"), -1);

    EXPECT_EQ(host.Release(descriptor, 0), 0u) << host.errorText.str();
}

TEST_F(AravisAdapter, FeaturesAreListedReadWrittenAndReachTheCamera) {
    const std::vector<std::string> pixelFormats = fakecam::EntriesThroughAravis("PixelFormat");
    ASSERT_GE(pixelFormats.size(), 2u);
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << host.errorText.str();
    const std::map<std::string, uint32_t> listed = ListedFeatures();
    const std::map<std::string, uint32_t> expected = {
        {"Width", kHostFeatureInt},
        {"PixelFormat", kHostFeatureEnum},
        {"ExposureTimeAbs", kHostFeatureFloat},
        {"AcquisitionStart", kHostFeatureCommand},
        {"DeviceVendorName", kHostFeatureString},
    };
    for (const auto& [name, type] : expected) {
        ASSERT_EQ(listed.count(name), 1u) << name;
        EXPECT_EQ(listed.at(name), type) << name;
    }

    struct Row {
        const char* feature;
        const char* written;
        const char* readBack;
    };
    const Row rows[] = {
        {"Width", "800", "800"},
        {"Height", "600", "600"},
        {"ExposureTimeAbs", "5000", "5000.000000"},
        {"TriggerMode", "On", "On"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Write(row.feature, row.written), 0u) << row.feature << ": " << host.errorText.str();
        HostText value;
        EXPECT_EQ(Read(row.feature, value), 0u) << row.feature << ": " << host.errorText.str();
        EXPECT_EQ(value.str(), row.readBack) << row.feature;
    }
    HostText vendor;
    EXPECT_EQ(Read("DeviceVendorName", vendor), 0u);
    EXPECT_EQ(vendor.str(), "Aravis");
    std::vector<std::string> entries;
    for (int32_t index = 0; index < 100; ++index) {
        HostText entry;
        if (descriptor->GetValidEnum(host.errorText.get(), 0, "PixelFormat", index, entry.get()) != 0) break;
        entries.push_back(entry.str());
    }
    EXPECT_EQ(entries, pixelFormats) << "the entries Aravis itself lists, in its order";
    EXPECT_EQ(Write("TriggerMode", "Off"), 0u);
    EXPECT_EQ(descriptor->ExecuteCommand(host.errorText.get(), 0, "AcquisitionStop"), 0u) << host.errorText.str();

    EXPECT_EQ(host.Release(descriptor, 0), 0u) << host.errorText.str();
    host.Unload();
    // Released for good: Aravis opens the camera itself and finds the adapter's values there.
    const std::vector<fakecam::Frame> frames = fakecam::GrabThroughAravis(1, 800, 600);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].width, 800u);
    EXPECT_EQ(frames[0].height, 600u);
}

TEST_F(AravisAdapter, CommonParamsBringTheCameraIntoSoftwareTriggerMode) {
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << host.errorText.str();
    CommonParams params = {};
    params.exposure = 0.002;
    params.acqContinuous = 0;  // one image per request, triggered by software
    params.acqTriggered = 0;
    params.acqTriggerLowToHigh = 1;
    params.roix = 16;
    params.roiy = 8;
    params.roiwidth = 320;
    params.roiheight = 240;
    host.errorText.Reset();
    ASSERT_EQ(descriptor->SetupCommonParams(host.errorText.get(), 0, &params), 0u) << host.errorText.str();
    EXPECT_NE(FindLine(Log(), "SetupCommonParams: INFO: Trigger Mode = 'MANUAL'"), -1);
    EXPECT_EQ(host.Release(descriptor, 0), 0u) << host.errorText.str();

    // What the camera holds now, as Aravis reads it: the selector stays on the trigger written last.
    const std::vector<std::string> values =
        fakecam::ValuesThroughAravis({"TriggerSelector", "TriggerMode", "TriggerSource", "TriggerActivation",
                                      "AcquisitionMode", "ExposureTimeAbs", "Width", "Height", "OffsetX", "OffsetY"});
    const std::vector<std::string> expected = {"FrameStart", "On",  "Software", "RisingEdge", "Continuous",
                                               "2000",       "320", "240",      "16",         "8"};
    EXPECT_EQ(values, expected);
}

// One image as the host fetched it.
struct HostImage {
    ImageAttributes attributes = {};
    std::vector<uint8_t> pixels;
};

// Polls the channel until an image waits (at most `limit`), then describes and fetches it the way
// a host does; an empty image when none came.
HostImage FetchImage(const VideoChannelDescriptor& d, std::chrono::milliseconds limit) {
    HostImage image;
    char text[kHostTextSize] = {};
    const auto end = std::chrono::steady_clock::now() + limit;
    uint32_t word = kImageStatusEmpty;
    while (d.GetImageStatus(text, 0, &word) == 0 && word != kImageStatusReady) {
        if (std::chrono::steady_clock::now() > end) return image;
        platform::SleepMilliseconds(2);
    }
    if (word != kImageStatusReady) return image;
    image.attributes.layoutLevel = sizeof(ImageAttributes);
    if (d.GetImageAttributes(text, 0, &image.attributes, &word) != 0 || word != kImageStatusReady) return image;
    std::vector<uint8_t> pixels(static_cast<size_t>(image.attributes.width) * image.attributes.height);
    if (d.GetImage(text, 0, pixels.data(), &word) == 0 && word == kImageStatusReady) image.pixels = std::move(pixels);
    return image;
}

// The fake camera's ramp, read from the image alone: pixel (0,0) holds the frame ID modulo 255.
std::string RampMismatch(const HostImage& image) {
    if (image.pixels.empty()) return "no image";
    return fakecam::PatternMismatch(image.pixels.data(), image.attributes.width, image.attributes.height,
                                    image.pixels[0]);
}

TEST_F(AravisAdapter, GrabsFreeRunAndSoftwareTriggeredFramesWithThePattern) {
    constexpr int kWidth = 256, kHeight = 128;
    // What Aravis alone grabs from this camera must show the ramp the host's images are held to.
    for (const fakecam::Frame& frame : fakecam::GrabThroughAravis(2, kWidth, kHeight))
        ASSERT_EQ(fakecam::PatternMismatch(frame.pixels.data(), frame.width, frame.height, frame.frameId), "")
            << "Aravis's own grab does not show the pattern";

    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << host.errorText.str();
    struct Mode {
        const char* name;
        int32_t continuous;
        int images;
    };
    for (const Mode mode : {Mode{"FREERUN", 1, 4}, Mode{"MANUAL", 0, 3}}) {
        SCOPED_TRACE(mode.name);
        CommonParams params = {};
        params.exposure = fakecam::kUnitScaleExposureUs / 1e6;
        params.acqContinuous = mode.continuous;
        params.acqTriggerLowToHigh = 1;
        params.roiwidth = kWidth;
        params.roiheight = kHeight;
        host.errorText.Reset();
        ASSERT_EQ(descriptor->SetupCommonParams(host.errorText.get(), 0, &params), 0u) << host.errorText.str();
        EXPECT_NE(FindLine(Log(), std::string("SetupCommonParams: INFO: Trigger Mode = '") + mode.name + "'"), -1);
        if (mode.continuous) {
            ASSERT_EQ(descriptor->StartAcquisition(host.errorText.get(), 0), 0u) << host.errorText.str();
        }
        for (int n = 0; n < mode.images; ++n) {
            if (!mode.continuous) {  // one software trigger per start
                ASSERT_EQ(descriptor->StartAcquisition(host.errorText.get(), 0), 0u) << host.errorText.str();
            }
            const HostImage image = FetchImage(*descriptor.get(), std::chrono::seconds(5));
            ASSERT_FALSE(image.pixels.empty()) << "image " << n;
            EXPECT_EQ(image.attributes.width, static_cast<uint32_t>(kWidth));
            EXPECT_EQ(image.attributes.height, static_cast<uint32_t>(kHeight));
            EXPECT_EQ(image.attributes.imageType, kHostImageMono8);
            EXPECT_EQ(RampMismatch(image), "") << "image " << n;
        }
        if (!mode.continuous) {
            EXPECT_TRUE(FetchImage(*descriptor.get(), std::chrono::milliseconds(300)).pixels.empty())
                << "no image without a start: the camera waits for its software trigger";
        }
        host.errorText.Reset();
        EXPECT_EQ(descriptor->StopAcquisition(host.errorText.get(), 0), 0u) << host.errorText.str();
    }
    EXPECT_EQ(host.Release(descriptor, 0), 0u) << host.errorText.str();
    host.Unload();
    const std::vector<std::string> log = Log();
    EXPECT_NE(FindLine(log, "ShutdownAdapter"), -1) << "the unload shut the adapter down";
    for (const std::string& line : log) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

// The hardware trigger modes as the fake camera takes them, first through Aravis alone, then
// through the adapter. The camera has no trigger lines: a frame trigger on Line0 never fires, so
// hardware auto delivers nothing; it ignores the acquisition-start trigger, so hardware
// semi-auto runs free without any edge; and the rising edge is its only one.
TEST_F(AravisAdapter, HardwareTriggerModesAsTheFakeCameraTakesThem) {
    constexpr int kWidth = 128, kHeight = 64;
    fakecam::SetThroughAravis(kWidth, kHeight, fakecam::kUnitScaleExposureUs);
    EXPECT_EQ(fakecam::FramesThroughAravisWithTrigger("FrameStart", "Line0", 500), 0);
    EXPECT_GT(fakecam::FramesThroughAravisWithTrigger("AcquisitionStart", "Line0", 500), 0);
    EXPECT_EQ(fakecam::EntriesThroughAravis("TriggerActivation"), std::vector<std::string>{"RisingEdge"});

    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << host.errorText.str();
    VideoChannelDescriptor& d = *descriptor.get();
    struct Mode {
        const char* name;
        int32_t continuous;
        bool imagesArrive;
    };
    for (const Mode mode : {Mode{"HARDWARE AUTO", 1, false}, Mode{"HARDWARE SEMI-AUTO", 0, true}}) {
        SCOPED_TRACE(mode.name);
        CommonParams params = {};
        params.exposure = fakecam::kUnitScaleExposureUs / 1e6;
        params.acqContinuous = mode.continuous;
        params.acqTriggered = 1;
        params.acqTriggerLowToHigh = 1;
        params.roiwidth = kWidth;
        params.roiheight = kHeight;
        host.errorText.Reset();
        ASSERT_EQ(d.SetupCommonParams(host.errorText.get(), 0, &params), 0u) << host.errorText.str();
        EXPECT_NE(FindLine(Log(), std::string("SetupCommonParams: INFO: Trigger Mode = '") + mode.name + "'"), -1);
        ASSERT_EQ(d.StartAcquisition(host.errorText.get(), 0), 0u) << host.errorText.str();
        const HostImage image = FetchImage(d, std::chrono::milliseconds(500));
        EXPECT_EQ(!image.pixels.empty(), mode.imagesArrive);
        if (mode.imagesArrive) {
            EXPECT_EQ(RampMismatch(image), "");
        }
        host.errorText.Reset();
        EXPECT_EQ(d.StopAcquisition(host.errorText.get(), 0), 0u) << host.errorText.str();
    }
    // The falling edge the camera does not have: the setup goes through and says so.
    CommonParams falling = {};
    falling.exposure = fakecam::kUnitScaleExposureUs / 1e6;
    falling.acqContinuous = 1;
    falling.acqTriggered = 1;
    falling.acqTriggerLowToHigh = 0;
    falling.roiwidth = kWidth;
    falling.roiheight = kHeight;
    host.errorText.Reset();
    EXPECT_EQ(d.SetupCommonParams(host.errorText.get(), 0, &falling), 0u);
    EXPECT_EQ(host.errorText.str(),
              "SetTriggerActivation: ERROR. KvxFeatureEnumSet TriggerActivation failed. "
              "ChannelID=0. " +
                  Reason(KvxErrorInvalidValue));
    EXPECT_EQ(host.Release(descriptor, 0), 0u) << host.errorText.str();
    EXPECT_EQ(fakecam::ValuesThroughAravis({"TriggerSelector", "TriggerMode", "TriggerSource"}),
              (std::vector<std::string>{"FrameStart", "On", "Line0"}));
}

// The second host: a process of its own that asks for channel 0 while the first holds the camera,
// and writes what it got into `resultFile`: the result, the descriptor's status, the text.
int RunSecondHost(const char* documents, const char* resultFile) {
    platform::SetEnvironment("VELMIRA_COMMON_DOCUMENTS", documents);
    harness::AdapterHost second;
    HostDescriptor descriptor;
    const int32_t result = second.GetVideoChannel(0, descriptor);
    std::ofstream(resultFile) << result << " " << descriptor->status << "\n" << second.errorText.str() << "\n";
    return 0;
}

TEST_F(AravisAdapter, ASecondHostIsRefusedTheCameraTheFirstHolds) {
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << host.errorText.str();
    HostText width;
    ASSERT_EQ(Read("Width", width), 0u) << "the read opens the camera and keeps it open";

    const std::string documents = harness::JoinPath(env.TempDir(), "second-documents");
    const std::string resultFile = harness::JoinPath(env.TempDir(), "second-result.txt");
    ASSERT_EQ(
        harness::ExitCode(platform::RunProcess(harness::JoinPath(harness::BinDirectory(), KVXARV_ADAPTER_TESTS_FILE),
                                               "--second-host " + documents + " " + resultFile, 60000)),
        0);
    std::ifstream in(resultFile);
    int result = -1, status = -1;
    std::string text;
    in >> result >> status;
    std::getline(in >> std::ws, text);
    EXPECT_EQ(result, 0) << "the channel exists";
    EXPECT_EQ(status, 1) << "but cannot be opened";
    EXPECT_EQ(text, "GetVideoChannel: Unable to open cameraID 0 (Fake [Aravis-Fake-GV01]).");
    std::ifstream secondLog(harness::JoinPath(documents, "Quellin Imaging/AdapterKorvex/VelmiraAdapterKorvex.log"));
    std::stringstream secondLines;
    secondLines << secondLog.rdbuf();
    EXPECT_NE(secondLines.str().find("InitializeVideoChannel: ERROR. Error while opening camera. ChannelID=0. " +
                                     Reason(KvxErrorInvalidAccess)),
              std::string::npos)
        << secondLines.str();

    // The first host still controls the camera.
    EXPECT_EQ(Write("Width", "400"), 0u) << host.errorText.str();
    EXPECT_EQ(Read("Width", width), 0u);
    EXPECT_EQ(width.str(), "400");
    EXPECT_EQ(host.Release(descriptor, 0), 0u) << host.errorText.str();
}

// A host call with what it answered and how long it took.
struct Answer {
    uint32_t result = 0;
    std::string text;
    double seconds = 0;
};
template <typename Call>
Answer Ask(harness::ErrorText& errorText, Call call) {
    errorText.Reset();
    const auto asked = std::chrono::steady_clock::now();
    Answer answer;
    answer.result = call(errorText.get());
    answer.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    answer.text = errorText.str();
    return answer;
}

// Registered last, so it runs last: the camera process dies while the channel streams. Until
// Aravis's heartbeat reports the camera lost, each request waits out the protocol's retries and
// times out; from then on every call answers KvxErrorIO, and the release lets go of the camera.
TEST_F(AravisAdapter, CameraKilledWhileTheChannelStreams) {
    const int cameraProcess = fakecam::CameraProcess();
    ASSERT_GT(cameraProcess, 0) << "KVXARV_FAKE_CAMERA_PID is not set";
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << host.errorText.str();
    VideoChannelDescriptor& d = *descriptor.get();
    CommonParams params = {};
    params.exposure = fakecam::kUnitScaleExposureUs / 1e6;
    params.acqContinuous = 1;
    params.roiwidth = 128;
    params.roiheight = 64;
    ASSERT_EQ(d.SetupCommonParams(host.errorText.get(), 0, &params), 0u) << host.errorText.str();
    ASSERT_EQ(d.StartAcquisition(host.errorText.get(), 0), 0u) << host.errorText.str();
    ASSERT_FALSE(FetchImage(d, std::chrono::seconds(5)).pixels.empty()) << "frames flow before the loss";

    ASSERT_EQ(kill(cameraProcess, SIGKILL), 0);
    const auto killed = std::chrono::steady_clock::now();
    // Frames already on their way may still arrive; then the queue runs dry and stays dry.
    for (int i = 0; i < 8 && !FetchImage(d, std::chrono::milliseconds(300)).pixels.empty(); ++i) {}
    EXPECT_TRUE(FetchImage(d, std::chrono::milliseconds(500)).pixels.empty()) << "no image from a dead camera";

    const std::string readFailed = "ReadValue: ERROR for feature 'Width' [KvxFeatureDataInt]. ";
    HostText width;
    std::vector<std::string> reads;
    while (reads.empty() || (reads.back() != readFailed + Reason(KvxErrorIO) + "." &&
                             std::chrono::steady_clock::now() - killed < std::chrono::seconds(30))) {
        const Answer read = Ask(host.errorText, [&](char* e) { return d.ReadValue(e, 0, "Width", width.get()); });
        EXPECT_EQ(read.result, 1u);
        reads.push_back(read.text);
    }
    ASSERT_EQ(reads.back(), readFailed + Reason(KvxErrorIO) + ".") << "Aravis never reported the camera lost";
    for (size_t i = 0; i + 1 < reads.size(); ++i) EXPECT_EQ(reads[i], readFailed + Reason(KvxErrorTimeout) + ".");
    const double knownLost = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();

    const Answer stop = Ask(host.errorText, [&](char* e) { return d.StopAcquisition(e, 0); });
    EXPECT_EQ(stop.result, 1u);
    EXPECT_EQ(stop.text,
              "StopAcquisition: ERROR. AcquisitionStop command failed. channelID=0. " + Reason(KvxErrorIO) + ".");
    const Answer release = Ask(host.errorText, [&](char* e) { return d.ReleaseVideoChannel(e, 0); });
    EXPECT_EQ(release.result, 0u) << release.text;
    EXPECT_NE(FindLine(Log(), "ReleaseVideoChannel: Camera CLOSED successfully. channelID 0"), -1);
    // Figures for the reader, not checked: how long the loss took to be known, and what the
    // calls on the lost camera cost.
    std::printf("camera known lost %.2f s after the kill; then StopAcquisition %.3f s, ReleaseVideoChannel %.3f s\n",
                knownLost, stop.seconds, release.seconds);
    host.Unload();
}

}  // namespace

int main(int argc, char** argv) {
    fakecam::RequireLoopbackOnlyNamespace();
    fakecam::RecordGlibWarnings();
    if (argc == 4 && std::strcmp(argv[1], "--second-host") == 0) return RunSecondHost(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
