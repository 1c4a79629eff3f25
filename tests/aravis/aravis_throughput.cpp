// aravis_throughput.cpp - frames per second and frames lost in a few seconds of free run at the
// fake camera's largest image, straight through Aravis (the baseline), through the Aravis SDK
// home's contract and through the adapter as a host polls it, one after the other in the same
// run. Not a test: it prints its figures.
//
//   sh tests/aravis/with_fake_camera.sh build/release/bin/aravis_throughput [seconds [frames per second]]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "host/common_params.h"
#include "host/image_attributes.h"
#include "platform/platform.h"
#include "binding/korvel_api_access.h"
#include "tests/aravis/fake_camera_support.h"
#include "tests/harness/host_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 8;

struct Figures {
    uint64_t complete = 0, incomplete = 0, numbered = 0;
    uint64_t lastId = 0;
    double seconds = 0;
    void Count(bool ok, uint64_t id) {
        if (!ok) {
            ++incomplete;
            return;
        }
        numbered += complete++ == 0 ? 1 : fakecam::FrameIdStep(lastId, id);
        lastId = id;
    }
    // Frames the camera numbered between the first and the last complete one that never came whole.
    uint64_t Lost() const { return numbered - complete; }
    void Print(const char* path, int width, int height) const {
        std::printf("%-22s %dx%d Mono8: %6.1f frames/s complete, %llu incomplete, %llu lost of %llu numbered, %.1f s\n",
                    path, width, height, complete / seconds, static_cast<unsigned long long>(incomplete),
                    static_cast<unsigned long long>(Lost()),
                    static_cast<unsigned long long>(numbered), seconds);
    }
};

void Fail(const char* what) {
    std::fprintf(stderr, "aravis_throughput: %s\n", what);
    std::exit(1);
}

Figures ThroughAravis(int width, int height, double seconds) {
    ArvCamera* camera = arv_camera_new(fakecam::kCameraId, nullptr);
    if (camera == nullptr) Fail("Aravis cannot open the camera");
    arv_camera_set_integer(camera, "Width", width, nullptr);
    arv_camera_set_integer(camera, "Height", height, nullptr);
    ArvStream* stream = arv_camera_create_stream(camera, nullptr, nullptr, nullptr);
    if (stream == nullptr) Fail("Aravis cannot create a stream");
    const guint payload = arv_camera_get_payload(camera, nullptr);
    for (int i = 0; i < kFrames; ++i) arv_stream_push_buffer(stream, arv_buffer_new(payload, nullptr));
    arv_camera_start_acquisition(camera, nullptr);
    Figures figures;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, 100000);
        if (buffer == nullptr) continue;
        figures.Count(arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS, arv_buffer_get_frame_id(buffer));
        arv_stream_push_buffer(stream, buffer);
    }
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    arv_camera_stop_acquisition(camera, nullptr);
    g_object_unref(stream);
    g_object_unref(camera);
    return figures;
}

CKorvelAPIAccess* sdk = nullptr;
std::mutex countMutex;
Figures contractFigures;

void KVX_CALL OnFrame(KvxHandle_t camera, KvxHandle_t, KvxFrame_t* frame) {
    {
        std::lock_guard<std::mutex> lock(countMutex);
        contractFigures.Count(frame->receiveStatus == 0, frame->frameID);
    }
    sdk->KvxCaptureFrameQueue(camera, frame, OnFrame);
}

Figures ThroughTheContract(int width, int height, double seconds) {
    CKorvelAPIAccess binding(harness::KorvexHome("aravis"));
    if (!binding.IsLoaded()) Fail("cannot bind the Aravis SDK home");
    sdk = &binding;
    binding.KvxStartup(nullptr);
    KvxHandle_t camera = nullptr;
    if (binding.KvxCameraOpen(fakecam::kCameraId, KvxAccessModeFull, &camera) != 0) Fail("cannot open the camera");
    binding.KvxFeatureIntSet(camera, "Width", int64_t{width});
    binding.KvxFeatureIntSet(camera, "Height", int64_t{height});
    uint32_t payload = 0;
    binding.KvxPayloadSizeGet(camera, &payload);
    std::vector<KvxFrame_t> frames(kFrames);
    std::vector<std::vector<char>> buffers(kFrames, std::vector<char>(payload));
    for (int i = 0; i < kFrames; ++i) {
        frames[i].buffer = buffers[i].data();
        frames[i].bufferSize = payload;
        binding.KvxFrameAnnounce(camera, &frames[i], kKvxFrameSize);
    }
    binding.KvxCaptureStart(camera);
    for (KvxFrame_t& frame : frames) binding.KvxCaptureFrameQueue(camera, &frame, OnFrame);
    const auto start = Clock::now();
    binding.KvxFeatureCommandRun(camera, "AcquisitionStart");
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    binding.KvxFeatureCommandRun(camera, "AcquisitionStop");
    binding.KvxCaptureEnd(camera);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    binding.KvxCaptureQueueFlush(camera);
    binding.KvxFrameRevokeAll(camera);
    binding.KvxCameraClose(camera);
    binding.KvxShutdown();
    std::lock_guard<std::mutex> lock(countMutex);
    contractFigures.seconds = elapsed;
    return contractFigures;
}

// The host sees no frame ID, but the ramp carries it: pixel (0,0) is the frame ID modulo 255.
uint64_t RampStep(uint8_t previous, uint8_t now) {
    const int step = (now - previous + 255) % 255;
    return step == 0 ? 255 : step;
}

// A host that polls for images and fetches each into its own buffer, as fast as it can.
Figures ThroughTheAdapter(int width, int height, double seconds) {
    harness::TestEnvironment env;
    platform::SetEnvironment("KORVEX_HOME", harness::KorvexHome("aravis").c_str());
    harness::AdapterHost host;
    harness::HostDescriptor d;
    if (host.GetVideoChannel(0, d) != 0 || d->status != 0) Fail("the adapter hands out no channel 0");
    CommonParams params = {};
    params.exposure = fakecam::kUnitScaleExposureUs / 1e6;
    params.acqContinuous = 1;
    params.roiwidth = width;
    params.roiheight = height;
    char* text = host.errorText.get();
    if (d->SetupCommonParams(text, 0, &params) != 0) Fail(text);
    std::vector<uint8_t> image(static_cast<size_t>(width) * height);
    Figures figures;
    uint8_t lastRamp = 0;
    if (d->StartAcquisition(text, 0) != 0) Fail(text);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        uint32_t word = kImageStatusEmpty;
        d->GetImageStatus(text, 0, &word);
        if (word != kImageStatusReady) {
            platform::SleepMilliseconds(1);
            continue;
        }
        ImageAttributes attributes = {};
        attributes.layoutLevel = sizeof attributes;
        if (d->GetImageAttributes(text, 0, &attributes, &word) != 0 || word != kImageStatusReady) continue;
        if (attributes.width != static_cast<uint32_t>(width) || attributes.height != static_cast<uint32_t>(height))
            Fail("an image of another size");
        if (d->GetImage(text, 0, image.data(), &word) != 0 || word != kImageStatusReady) {
            ++figures.incomplete;
            continue;
        }
        figures.numbered += figures.complete++ == 0 ? 1 : RampStep(lastRamp, image[0]);
        lastRamp = image[0];
    }
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    d->StopAcquisition(text, 0);
    host.Release(d, 0);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    fakecam::RequireLoopbackOnlyNamespace();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    arv_update_device_list();
    ArvCamera* probe = arv_camera_new(fakecam::kCameraId, nullptr);
    if (probe == nullptr) Fail("no fake camera");
    gint width = 0, height = 0;
    arv_camera_get_sensor_size(probe, &width, &height, nullptr);
    // As fast as the camera goes: its fastest frame rate, unless a rate is given.
    double minRate = 0, maxRate = 0;
    arv_camera_get_frame_rate_bounds(probe, &minRate, &maxRate, nullptr);
    arv_camera_set_frame_rate(probe, argc > 2 ? std::atof(argv[2]) : maxRate, nullptr);
    arv_camera_set_integer(probe, "GainRaw", 0, nullptr);  // unit brightness: the ramp holds the frame ID
    std::printf("frame rate %.1f Hz, packet size %u bytes\n", arv_camera_get_frame_rate(probe, nullptr),
                arv_camera_gv_get_packet_size(probe, nullptr));
    g_object_unref(probe);
    ThroughAravis(width, height, seconds).Print("straight through Aravis", width, height);
    ThroughTheContract(width, height, seconds).Print("through the contract", width, height);
    ThroughTheAdapter(width, height, seconds).Print("through the adapter", width, height);
    return 0;
}
