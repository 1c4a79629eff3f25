// The Aravis home against gvcam, beside a camera of its own on 127.0.0.1 (with_gvcam.sh): through
// the contract, frames with chunk mode on carry their frame ID and time stamp, which
// KvxChunkDataAccess reads; through the adapter, each format's images hold the scene as a host
// gets them, and a camera that vanishes while the channel streams is known lost, and once it
// answers again a new GetVideoChannel finds it and streams.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "binding/korvel_api_access.h"
#include "host/common_params.h"
#include "host/image_attributes.h"
#include "platform/support/support.h"
#include "sdk/status_name.h"
#include "tests/aravis/aravis_home.h"
#include "tests/gige/scene_check.h"
#include "tests/harness/host_harness.h"

namespace {

using harness::HostDescriptor;
using harness::HostText;

using harness::AravisHome;
using harness::Reason;
using scenecheck::Content;
using scenecheck::Layout;

// Images a host fetches within `limit`, polling as hosts do.
unsigned FetchImages(const VideoChannelDescriptor& d, unsigned wanted, std::chrono::milliseconds limit) {
    char text[kHostTextSize] = {};
    const auto end = std::chrono::steady_clock::now() + limit;
    unsigned fetched = 0;
    std::vector<uint8_t> pixels;
    while (fetched < wanted && std::chrono::steady_clock::now() < end) {
        uint32_t word = kImageStatusEmpty;
        if (d.GetImageStatus(text, 0, &word) != 0 || word != kImageStatusReady) {
            platform::SleepMilliseconds(2);
            continue;
        }
        ImageAttributes attributes = {};
        attributes.layoutLevel = sizeof(ImageAttributes);
        if (d.GetImageAttributes(text, 0, &attributes, &word) != 0 || word != kImageStatusReady) continue;
        pixels.resize(static_cast<size_t>(attributes.width) * attributes.height);
        if (d.GetImage(text, 0, pixels.data(), &word) == 0 && word == kImageStatusReady) ++fetched;
    }
    return fetched;
}

// Whether the camera answers a register read (its control channel's privilege register) within
// `limit`, asked again every 100 ms.
bool CameraAnswers(std::chrono::milliseconds limit) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in camera{};
    camera.sin_family = AF_INET;
    camera.sin_port = htons(3956);
    camera.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const uint8_t read[] = {0x42, 0x01, 0x00, 0x80, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x0A, 0x00};
    bool answered = false;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!answered && std::chrono::steady_clock::now() < end) {
        (void)sendto(fd, read, sizeof read, 0, reinterpret_cast<const sockaddr*>(&camera), sizeof camera);
        pollfd wait{fd, POLLIN, 0};
        uint8_t ack[64];
        answered = poll(&wait, 1, 100) > 0 && recv(fd, ack, sizeof ack, 0) >= 8 && ack[3] == 0x81;
    }
    close(fd);
    return answered;
}

void StartFreeRun(harness::AdapterHost& host, VideoChannelDescriptor& d, int32_t x = 0, int32_t y = 0) {
    CommonParams params = {};
    params.exposure = 0.001;
    params.acqContinuous = 1;
    params.roix = x;
    params.roiy = y;
    params.roiwidth = 128;
    params.roiheight = 64;
    ASSERT_EQ(d.SetupCommonParams(host.errorText.get(), 0, &params), 0u) << host.errorText.str();
    ASSERT_EQ(d.StartAcquisition(host.errorText.get(), 0), 0u) << host.errorText.str();
}

// What a chunk callback read through the handle it was given.
struct ChunkValues {
    adapter::CKorvelAPIAccess* sdk = nullptr;
    int64_t frameId = -1;
    int64_t timestamp = -1;
};

TEST(ChunkTest, KvxChunkDataAccessReadsEachFramesIdAndTimestamp) {
    adapter::CKorvelAPIAccess sdk(harness::KorvexHome("aravis"));
    ASSERT_TRUE(sdk.IsLoaded());
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    KvxCameraInfo info = {};
    uint32_t found = 0;
    ASSERT_EQ(sdk.KvxCamerasList(&info, 1u, &found, kKvxCameraInfoSize), KvxErrorSuccess);
    ASSERT_EQ(found, 1u);
    KvxHandle_t camera = nullptr;
    ASSERT_EQ(sdk.KvxCameraOpen(info.cameraId, KvxAccessModeFull, &camera), KvxErrorSuccess);
    uint32_t imageBytes = 0;
    ASSERT_EQ(sdk.KvxPayloadSizeGet(camera, &imageBytes), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxFeatureBoolSet(camera, "ChunkModeActive", 1), KvxErrorSuccess);
    for (const char* chunk : {"FrameID", "Timestamp"}) {
        ASSERT_EQ(sdk.KvxFeatureEnumSet(camera, "ChunkSelector", chunk), KvxErrorSuccess);
        ASSERT_EQ(sdk.KvxFeatureBoolSet(camera, "ChunkEnable", 1), KvxErrorSuccess);
    }
    uint32_t payload = 0;
    ASSERT_EQ(sdk.KvxPayloadSizeGet(camera, &payload), KvxErrorSuccess);
    constexpr uint32_t kChunkBytes = 8 + 2 * 16;  // the image's tag, two chunks of 8 bytes with theirs
    ASSERT_EQ(payload, imageBytes + kChunkBytes);

    constexpr size_t kFrames = 8;
    std::vector<std::vector<uint8_t>> buffers(kFrames, std::vector<uint8_t>(payload));
    std::vector<KvxFrame_t> frames(kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        frames[i].buffer = buffers[i].data();
        frames[i].bufferSize = payload;
    }
    ASSERT_NO_FATAL_FAILURE(harness::StartSdkCapture(sdk, camera, frames, nullptr));
    const auto read = [](KvxHandle_t chunks, void* context) -> KvxError_t {
        auto& values = *static_cast<ChunkValues*>(context);
        const KvxError_t id = values.sdk->KvxFeatureIntGet(chunks, "ChunkFrameID", &values.frameId);
        return id != KvxErrorSuccess ? id : values.sdk->KvxFeatureIntGet(chunks, "ChunkTimestamp", &values.timestamp);
    };
    uint64_t previous = 0;
    for (unsigned received = 0; received < 12; ++received) {
        KvxFrame_t& frame = frames[received % kFrames];
        ASSERT_EQ(sdk.KvxCaptureFrameWait(camera, &frame, 5000u), KvxErrorSuccess) << "frame " << received;
        ASSERT_EQ(frame.receiveStatus, KvxErrorSuccess);
        EXPECT_EQ(frame.chunkSize, kChunkBytes);
        EXPECT_EQ(frame.imageSize, imageBytes);
        ChunkValues values;
        values.sdk = &sdk;
        ASSERT_EQ(sdk.KvxChunkDataAccess(&frame, read, &values), KvxErrorSuccess);
        EXPECT_EQ(static_cast<uint64_t>(values.frameId), frame.frameID);
        EXPECT_EQ(static_cast<uint64_t>(values.timestamp), frame.timestamp);
        // The camera's ids start at 65000 and these few frames do not reach the 16-bit wrap.
        EXPECT_GT(frame.frameID, previous);
        previous = frame.frameID;
        ASSERT_EQ(sdk.KvxCaptureFrameQueue(camera, &frame, nullptr), KvxErrorSuccess);
    }
    harness::EndSdkCapture(sdk, camera);
}

// Through the adapter, every format gvcam offers that a host can be given: the mono formats as
// the camera sent them, the mosaics and RGB8 converted into three planes, the mosaics' colours
// exact wherever a pixel's neighbours share its colour (scene_check.h). The region lies away from
// the sensor's corner and the scene is still the frame's own. (Mono10Packed is left out: the
// transform library does not read it, so the adapter cannot convert it.)
TEST(SceneTest, EachFormatReachesTheHostAsTheScene) {
    constexpr int32_t kX = 8, kY = 4;
    constexpr uint32_t kWidth = 128, kHeight = 64;  // StartFreeRun's region
    struct Case {
        scenecheck::Format format;
        uint32_t imageType;
    };
    const Case cases[] = {
        {{"Mono8", Content::Mono, Layout::Byte, 8}, kHostImageMono8},
        {{"Mono10", Content::Mono, Layout::Word, 10}, kHostImageMono10},
        {{"Mono12", Content::Mono, Layout::Word, 12}, kHostImageMono12},
        {{"Mono16", Content::Mono, Layout::Word, 16}, kHostImageMono16},
        {{"Mono12Packed", Content::Mono, Layout::PackedPair, 12}, kHostImageMono12Packed},
        {{"BayerRG8", Content::Bayer, Layout::Planes, 8, "RGGB"}, kHostImageRgbPlanes},
        {{"BayerGR8", Content::Bayer, Layout::Planes, 8, "GRBG"}, kHostImageRgbPlanes},
        {{"BayerGB8", Content::Bayer, Layout::Planes, 8, "GBRG"}, kHostImageRgbPlanes},
        {{"BayerBG8", Content::Bayer, Layout::Planes, 8, "BGGR"}, kHostImageRgbPlanes},
        {{"RGB8", Content::Colour, Layout::Planes, 8}, kHostImageRgbPlanes},
    };
    harness::TestEnvironment env;
    AravisHome home;
    harness::AdapterHost host;
    HostDescriptor descriptor;
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << host.errorText.str();
    VideoChannelDescriptor& d = *descriptor.get();
    char* text = host.errorText.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.name);
        ASSERT_EQ(d.WriteValue(text, 0, "PixelFormat", c.format.name), 0u) << host.errorText.str();
        StartFreeRun(host, d, kX, kY);
        for (unsigned fetched = 0; fetched < 3;) {
            uint32_t word = kImageStatusEmpty;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while ((d.GetImageStatus(text, 0, &word) != 0 || word != kImageStatusReady) &&
                   std::chrono::steady_clock::now() < end) {
                platform::SleepMilliseconds(2);
            }
            ASSERT_EQ(word, kImageStatusReady) << "no image within 5 s after " << fetched;
            ImageAttributes attributes = {};
            attributes.layoutLevel = sizeof(ImageAttributes);
            ASSERT_EQ(d.GetImageAttributes(text, 0, &attributes, &word), 0u) << host.errorText.str();
            EXPECT_EQ(attributes.imageType, c.imageType);
            EXPECT_EQ(
                std::vector<uint32_t>({attributes.offsetX, attributes.offsetY, attributes.width, attributes.height}),
                std::vector<uint32_t>({kX, kY, kWidth, kHeight}));
            // The image and a guard after it, which the adapter must leave alone.
            const size_t bytes = scenecheck::ImageBytes(c.format, attributes.width, attributes.height);
            std::vector<uint8_t> image(bytes + 64, 0xA5);
            ASSERT_EQ(d.GetImage(text, 0, image.data(), &word), 0u) << host.errorText.str();
            ASSERT_EQ(word, kImageStatusReady);
            EXPECT_EQ(std::vector<uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(bytes), image.end()),
                      std::vector<uint8_t>(64, 0xA5));
            unsigned frame = 0;
            EXPECT_EQ(scenecheck::MismatchOfAnyFrame(c.format,
                                                     {image.data(), bytes, attributes.width, attributes.height}, frame),
                      "");
            ++fetched;
        }
        ASSERT_EQ(d.StopAcquisition(text, 0), 0u) << host.errorText.str();
    }
    EXPECT_EQ(d.ReleaseVideoChannel(text, 0), 0u) << host.errorText.str();
    host.Unload();
}

TEST(LostCameraTest, AVanishedCameraIsKnownLostAndAfterItsReturnANewChannelStreams) {
    const char* pidText = std::getenv("GVCAM_PID");
    ASSERT_NE(pidText, nullptr);
    const auto camera = static_cast<pid_t>(std::atoi(pidText));
    harness::TestEnvironment env;
    AravisHome home;
    harness::AdapterHost host;
    {
        HostDescriptor descriptor;
        ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << host.errorText.str();
        VideoChannelDescriptor& d = *descriptor.get();
        StartFreeRun(host, d);
        ASSERT_EQ(FetchImages(d, 5, std::chrono::seconds(10)), 5u) << "frames flow before the camera vanishes";

        ASSERT_EQ(kill(camera, SIGUSR1), 0);
        const auto vanished = std::chrono::steady_clock::now();
        // The camera goes silent as soon as it has taken the signal, which a read may still beat;
        // from the first read that fails each times out until Aravis's heartbeat reports the
        // camera lost, and then fails at once. The host pauses after a failed read, as a host
        // that polls does: the heartbeat's requests wait for the control channel that each read
        // holds, and on a busy machine a read asked the moment the last one failed takes it again
        // before the woken heartbeat runs, for as long as the host goes on.
        const std::string failed = "ReadValue: ERROR for feature 'Width' [KvxFeatureDataInt]. ";
        const std::string lost = failed + Reason(KvxErrorIO) + ".";
        HostText width;
        std::vector<std::string> failures;
        while ((failures.empty() || failures.back() != lost) &&
               std::chrono::steady_clock::now() - vanished < std::chrono::seconds(40)) {
            host.errorText.Reset();
            if (d.ReadValue(host.errorText.get(), 0, "Width", width.get()) == 0) {
                EXPECT_TRUE(failures.empty()) << "a read answered after " << failures.back();
                continue;
            }
            failures.push_back(host.errorText.str());
            platform::SleepMilliseconds(100);
        }
        ASSERT_FALSE(failures.empty());
        ASSERT_EQ(failures.back(), lost) << "Aravis never reported the camera lost";
        for (size_t i = 0; i + 1 < failures.size(); ++i) {
            EXPECT_EQ(failures[i], failed + Reason(KvxErrorTimeout) + ".");
        }
        EXPECT_EQ(d.StopAcquisition(host.errorText.get(), 0), 1u);
        EXPECT_EQ(d.ReleaseVideoChannel(host.errorText.get(), 0), 0u) << host.errorText.str();
    }

    // Silent for longer than its heartbeat timeout, the camera let its controller go: the same
    // host, asking anew, takes it and streams.
    ASSERT_EQ(kill(camera, SIGUSR2), 0);
    ASSERT_TRUE(CameraAnswers(std::chrono::seconds(10)));
    HostDescriptor again;
    ASSERT_EQ(host.GetVideoChannel(0, again), 0) << host.errorText.str();
    VideoChannelDescriptor& d = *again.get();
    StartFreeRun(host, d);
    EXPECT_EQ(FetchImages(d, 10, std::chrono::seconds(10)), 10u);
    EXPECT_EQ(d.StopAcquisition(host.errorText.get(), 0), 0u) << host.errorText.str();
    EXPECT_EQ(d.ReleaseVideoChannel(host.errorText.get(), 0), 0u) << host.errorText.str();
    host.Unload();
}

}  // namespace
