// aravis_throughput.cpp - frames per second, incomplete and lost frames in a few seconds of free
// run at 512 x 512 and at the fake camera's largest image, straight through Aravis (the
// baseline), through the Aravis SDK home's contract and through the adapter as a host polls it,
// one after the other in the same run. Not a test: it prints one table row per size and path, with
// the packet loss the camera was started with.
//
// The camera runs at 200 frames/s at 512 x 512 and 25 at its largest image, below what its sender
// manages on this machine, so that every path is offered the same frames; `max` asks for its
// fastest rate instead, where the sender's pace (and so every figure) moves with the machine's
// load; `largest` measures the largest image alone (where few frames come whole under loss, and
// long runs are wanted). The paths take turns, `rounds` times for `seconds` each, and each row
// sums its turns.
//
//   KVXARV_TIME_LIMIT=300 sh tests/aravis/with_fake_camera.sh [--lost-per-thousand N]
//       build/release/bin/aravis_throughput [seconds [rounds [max] [largest]]]     (one command line)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "binding/korvel_api_access.h"
#include "host/common_params.h"
#include "host/image_attributes.h"
#include "platform/support/support.h"
#include "tests/aravis/fake_camera_support.h"
#include "tests/harness/host_harness.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

using Clock = std::chrono::steady_clock;

// As many buffers as the adapter announces for a frame of this size, so that every path has the
// same number of frames in flight.
int FrameCountFor(uint32_t payloadSize) { return payloadSize <= 0x100000 ? 16 : payloadSize <= 0x800000 ? 8 : 4; }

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
    void Add(const Figures& other) {
        complete += other.complete;
        incomplete += other.incomplete;
        numbered += other.numbered;
        seconds += other.seconds;
    }
    double Rate() const { return seconds > 0 ? complete / seconds : 0; }
    // One row of the table: size, loss, path, frames/s, complete, incomplete, the share of the
    // frames received that came whole, lost, ratio to the baseline.
    void Print(const char* path, int width, int height, double frameRate, double lostPercent,
               double baselineRate) const {
        char ratio[16] = "";
        if (baselineRate > 0) std::snprintf(ratio, sizeof ratio, "%.2f", Rate() / baselineRate);
        const uint64_t received = complete + incomplete;
        std::printf("| %d × %d at %.0f Hz | %.1f %% | %s | %.1f | %llu | %llu | %.1f %% | %llu of %llu | %s |\n", width,
                    height, frameRate, lostPercent, path, Rate(), static_cast<unsigned long long>(complete),
                    static_cast<unsigned long long>(incomplete), received ? 100.0 * complete / received : 0.0,
                    static_cast<unsigned long long>(Lost()), static_cast<unsigned long long>(numbered), ratio);
        std::fflush(stdout);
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
    for (int i = 0; i < FrameCountFor(payload); ++i) arv_stream_push_buffer(stream, arv_buffer_new(payload, nullptr));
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
bool contractCounting = false;  // frames count from the start to the end of the measured time

void KVX_CALL OnFrame(KvxHandle_t camera, KvxHandle_t, KvxFrame_t* frame) {
    {
        std::lock_guard<std::mutex> lock(countMutex);
        if (contractCounting) contractFigures.Count(frame->receiveStatus == 0, frame->frameID);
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
    const int count = FrameCountFor(payload);
    std::vector<KvxFrame_t> frames(count);
    std::vector<std::vector<char>> buffers(count, std::vector<char>(payload));
    for (int i = 0; i < count; ++i) {
        frames[i].buffer = buffers[i].data();
        frames[i].bufferSize = payload;
        binding.KvxFrameAnnounce(camera, &frames[i], kKvxFrameSize);
    }
    binding.KvxCaptureStart(camera);
    for (KvxFrame_t& frame : frames) binding.KvxCaptureFrameQueue(camera, &frame, OnFrame);
    // Measured as the other paths are: from the camera's start to the end of the time, the
    // commands outside.
    binding.KvxFeatureCommandRun(camera, "AcquisitionStart");
    const auto start = Clock::now();
    {
        std::lock_guard<std::mutex> lock(countMutex);
        contractCounting = true;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double elapsed = 0;
    {
        std::lock_guard<std::mutex> lock(countMutex);
        contractCounting = false;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    binding.KvxFeatureCommandRun(camera, "AcquisitionStop");
    binding.KvxCaptureEnd(camera);
    binding.KvxCaptureQueueFlush(camera);
    binding.KvxFrameRevokeAll(camera);
    binding.KvxCameraClose(camera);
    binding.KvxShutdown();
    std::lock_guard<std::mutex> lock(countMutex);
    Figures figures = contractFigures;
    figures.seconds = elapsed;
    contractFigures = Figures();
    return figures;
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
    // The adapter gives incomplete frames back to the SDK itself; its stop counts them in the log.
    for (const std::string& line : env.LogMessages()) {
        const size_t at = line.find("Incomplete=");
        if (line.find("StopAcquisition") != std::string::npos && at != std::string::npos)
            figures.incomplete += std::strtoull(line.c_str() + at + 11, nullptr, 10);
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    fakecam::RequireLoopbackOnlyNamespace();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    bool fastest = false, largestOnly = false;
    for (int i = 3; i < argc; ++i) {
        fastest = fastest || std::string(argv[i]) == "max";
        largestOnly = largestOnly || std::string(argv[i]) == "largest";
    }
    const char* lost = std::getenv("KVXARV_LOST_PER_THOUSAND");
    const double lostPercent = lost ? std::atof(lost) / 10.0 : 0.0;
    arv_update_device_list();
    ArvCamera* probe = arv_camera_new(fakecam::kCameraId, nullptr);
    if (probe == nullptr) Fail("no fake camera");
    gint sensorWidth = 0, sensorHeight = 0;
    arv_camera_get_sensor_size(probe, &sensorWidth, &sensorHeight, nullptr);
    arv_camera_set_integer(probe, "GainRaw", 0, nullptr);  // unit brightness: the ramp holds the frame ID
    arv_camera_set_float(probe, "ExposureTimeAbs", fakecam::kUnitScaleExposureUs, nullptr);
    std::printf("packet size %u bytes\n", arv_camera_gv_get_packet_size(probe, nullptr));
    std::printf("| size | packets lost | path | frames/s | complete | incomplete | whole | lost | to Aravis |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    struct Size {
        int width, height;
        double frameRate;
    };
    const Size sizes[] = {{512, 512, 200.0}, {sensorWidth, sensorHeight, 25.0}};
    for (const Size& size : sizes) {
        if (largestOnly && &size == &sizes[0]) continue;
        arv_camera_set_integer(probe, "Width", size.width, nullptr);
        arv_camera_set_integer(probe, "Height", size.height, nullptr);
        double minRate = 0, maxRate = 0;
        arv_camera_get_frame_rate_bounds(probe, &minRate, &maxRate, nullptr);
        arv_camera_set_frame_rate(probe, fastest ? maxRate : size.frameRate, nullptr);
        const double frameRate = arv_camera_get_frame_rate(probe, nullptr);
        g_object_unref(probe);
        Figures aravis, contract, adapter;
        for (int round = 0; round < rounds; ++round) {
            aravis.Add(ThroughAravis(size.width, size.height, seconds));
            contract.Add(ThroughTheContract(size.width, size.height, seconds));
            adapter.Add(ThroughTheAdapter(size.width, size.height, seconds));
        }
        aravis.Print("straight through Aravis", size.width, size.height, frameRate, lostPercent, 0);
        contract.Print("through the contract", size.width, size.height, frameRate, lostPercent, aravis.Rate());
        adapter.Print("through the adapter", size.width, size.height, frameRate, lostPercent, aravis.Rate());
        probe = arv_camera_new(fakecam::kCameraId, nullptr);
        if (probe == nullptr) Fail("the fake camera is gone");
    }
    g_object_unref(probe);
    return 0;
}
