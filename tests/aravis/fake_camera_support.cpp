// fake_camera_support.cpp - the shared pieces of the tests against the fake camera.
#include "tests/aravis/fake_camera_support.h"

#include <net/if.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace fakecam {

namespace {

// Never returns null: a failure is thrown with Aravis's message, copied before the error is freed.
// The caller owns the returned reference and must unref it.
ArvCamera* OpenThroughAravis() {
    GError* error = nullptr;
    ArvCamera* camera = arv_camera_new(kCameraId, &error);
    if (camera == nullptr) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("Aravis cannot open " + std::string(kCameraId) + ": " + message);
    }
    return camera;
}

// Turns a set GError into an exception and does nothing on null. The pointer is taken by reference
// so that clearing it also resets the caller's variable.
void Check(GError*& error, const char* what) {
    if (error == nullptr) return;
    std::string message = std::string(what) + ": " + error->message;
    g_clear_error(&error);
    throw std::runtime_error(message);
}

}  // namespace

// Ends the process with status 1 if the interfaces cannot be listed or one other than lo exists.
// Every such interface is named before the exit.
void RequireLoopbackOnlyNamespace() {
    // if_nameindex asks the kernel about this process's own network namespace.
    struct if_nameindex* links = if_nameindex();
    if (links == nullptr) {
        std::fprintf(stderr, "cannot list the network interfaces\n");
        std::exit(1);
    }
    bool onlyLoopback = true;
    // The array ends with an entry whose index is 0 and whose name is null, so the index is tested
    // before strcmp touches the name.
    for (struct if_nameindex* link = links; link->if_index != 0; ++link) {
        if (std::strcmp(link->if_name, "lo") != 0) {
            std::fprintf(stderr, "network interface %s present: run this test through with_fake_camera.sh\n",
                         link->if_name);
            onlyLoopback = false;
        }
    }
    if_freenameindex(links);
    if (!onlyLoopback) std::exit(1);
}

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of zero, and it gets one more test after the last sleep.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Gives 0 when the variable is unset or does not start with a number. Callers must check for it,
// since kill with 0 would signal their own process group.
int CameraProcess() {
    const char* pid = std::getenv("KVXARV_FAKE_CAMERA_PID");
    return pid ? std::atoi(pid) : 0;
}

// Collects complete frames only, in at most four attempts per wanted frame: for 2 frames, 8
// attempts. The result can therefore be shorter than count, and callers that need all of them must
// check its size.
std::vector<Frame> GrabThroughAravis(int count, int width, int height) {
    ArvCamera* camera = OpenThroughAravis();
    GError* error = nullptr;
    arv_camera_set_integer(camera, "Width", width, &error);
    Check(error, "Width");
    arv_camera_set_integer(camera, "Height", height, &error);
    Check(error, "Height");
    arv_camera_set_float(camera, "ExposureTimeAbs", kUnitScaleExposureUs, &error);
    Check(error, "ExposureTimeAbs");
    arv_camera_set_integer(camera, "GainRaw", 0, &error);
    Check(error, "GainRaw");
    arv_camera_set_string(camera, "TriggerMode", "Off", &error);
    Check(error, "TriggerMode");
    std::vector<Frame> frames;
    for (int attempt = 0; attempt < 4 * count && static_cast<int>(frames.size()) < count; ++attempt) {
        // The timeout is in microseconds, so each attempt waits up to 2 seconds. Each call starts
        // and stops its own acquisition for a single buffer.
        ArvBuffer* buffer = arv_camera_acquisition(camera, 2000000, &error);
        Check(error, "arv_camera_acquisition");
        if (buffer == nullptr) continue;
        if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS) {
            Frame frame;
            frame.frameId = arv_buffer_get_frame_id(buffer);
            frame.width = arv_buffer_get_image_width(buffer);
            frame.height = arv_buffer_get_image_height(buffer);
            frame.pixelFormat = arv_buffer_get_image_pixel_format(buffer);
            size_t size = 0;
            const auto* data = static_cast<const uint8_t*>(arv_buffer_get_image_data(buffer, &size));
            // The data belongs to the buffer, so the pixels are copied before the buffer is
            // released below.
            frame.pixels.assign(data, data + size);
            frames.push_back(std::move(frame));
        }
        g_object_unref(buffer);
    }
    g_object_unref(camera);
    return frames;
}

namespace {

// TriggerMode applies to the trigger chosen by TriggerSelector, so each selector is set before its
// mode. After the first error the remaining steps are skipped and the error is left for the
// caller.
void TriggersOff(ArvCamera* camera, GError** error) {
    for (const char* selector : {"AcquisitionStart", "FrameStart"}) {
        if (*error == nullptr) arv_camera_set_string(camera, "TriggerSelector", selector, error);
        if (*error == nullptr) arv_camera_set_string(camera, "TriggerMode", "Off", error);
    }
}

}  // namespace

// Counts the buffers that arrive within the given time with one trigger armed. Incomplete buffers
// count too, as the status is not looked at.
int FramesThroughAravisWithTrigger(const char* selector, const char* source, int milliseconds) {
    ArvCamera* camera = OpenThroughAravis();
    GError* error = nullptr;
    TriggersOff(camera, &error);
    arv_camera_set_string(camera, "TriggerSelector", selector, &error);
    if (!error) arv_camera_set_string(camera, "TriggerMode", "On", &error);
    if (!error) arv_camera_set_string(camera, "TriggerSource", source, &error);
    ArvStream* stream = error ? nullptr : arv_camera_create_stream(camera, nullptr, nullptr, &error);
    int frames = 0;
    if (stream != nullptr) {
        const guint payload = arv_camera_get_payload(camera, &error);
        // The stream takes ownership of pushed buffers, so they are not released here.
        for (int i = 0; i < 4 && !error; ++i) arv_stream_push_buffer(stream, arv_buffer_new(payload, nullptr));
        if (!error) arv_camera_start_acquisition(camera, &error);
        // The monotonic clock counts microseconds: 500 ms become 500000. The 64-bit factor keeps
        // the product from overflowing an int.
        const gint64 end = g_get_monotonic_time() + gint64{milliseconds} * 1000;
        while (!error && g_get_monotonic_time() < end) {
            // Waiting at most 10 ms per pop keeps the loop close to its end time when no trigger
            // comes.
            ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, 10000);
            if (buffer == nullptr) continue;
            ++frames;
            // Without handing the buffer back, the stream would run dry after four frames.
            arv_stream_push_buffer(stream, buffer);
        }
        if (!error) arv_camera_stop_acquisition(camera, &error);
        g_object_unref(stream);
    }
    // The camera keeps its settings after it is released, so an armed trigger would hold up later
    // grabs.
    if (!error) TriggersOff(camera, &error);
    g_object_unref(camera);
    Check(error, "a trigger through Aravis");
    return frames;
}

// The first failing setting skips the rest. The camera is released before Check, which may throw;
// the functions below keep the same order.
void SetThroughAravis(int width, int height, double exposureUs) {
    ArvCamera* camera = OpenThroughAravis();
    GError* error = nullptr;
    arv_camera_set_integer(camera, "Width", width, &error);
    if (!error) arv_camera_set_integer(camera, "Height", height, &error);
    if (!error) arv_camera_set_float(camera, "ExposureTimeAbs", exposureUs, &error);
    g_object_unref(camera);
    Check(error, "setting the camera through Aravis");
}

void SetFrameRateThroughAravis(double framesPerSecond) {
    ArvCamera* camera = OpenThroughAravis();
    GError* error = nullptr;
    arv_camera_set_frame_rate(camera, framesPerSecond, &error);
    g_object_unref(camera);
    Check(error, "setting the frame rate through Aravis");
}

std::vector<std::string> EntriesThroughAravis(const char* feature) {
    ArvCamera* camera = OpenThroughAravis();
    GError* error = nullptr;
    guint count = 0;
    const char** names = arv_camera_dup_available_enumerations_as_strings(camera, feature, &count, &error);
    // On failure names is null and the range is empty. The strings are copied here because g_free
    // releases only the array, and the strings themselves belong to the camera's feature
    // description.
    std::vector<std::string> entries(names, names + (names ? count : 0));
    g_free(names);
    g_object_unref(camera);
    Check(error, feature);
    return entries;
}

// Returns one value per requested feature, in the same order. A missing or failing feature gets a
// placeholder instead of an exception, so positions still match the request.
std::vector<std::string> ValuesThroughAravis(const std::vector<std::string>& features) {
    ArvCamera* camera = OpenThroughAravis();
    ArvGc* genicam = arv_device_get_genicam(arv_camera_get_device(camera));
    std::vector<std::string> values;
    GError* error = nullptr;
    for (const std::string& feature : features) {
        ArvGcNode* node = arv_gc_get_node(genicam, feature.c_str());
        const char* value = node ? arv_gc_feature_node_get_value_as_string(ARV_GC_FEATURE_NODE(node), &error) : nullptr;
        values.push_back(error == nullptr && value != nullptr ? value : "<unreadable>");
        // Cleared on every turn, or one unreadable feature would make all later ones look
        // unreadable.
        g_clear_error(&error);
    }
    g_object_unref(camera);
    return values;
}

void ExposureBoundsThroughAravis(double* min, double* max) {
    ArvCamera* camera = OpenThroughAravis();
    GError* error = nullptr;
    arv_camera_get_float_bounds(camera, "ExposureTimeAbs", min, max, &error);
    g_object_unref(camera);
    Check(error, "ExposureTimeAbs bounds");
}

// Compares row by row, with no padding between rows, and describes the first differing pixel. An
// empty string means that all pixels match, which also holds for an image of no pixels.
std::string PatternMismatch(const uint8_t* pixels, uint32_t width, uint32_t height, uint64_t frameId) {
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t got = pixels[static_cast<size_t>(y) * width + x];
            const uint8_t expected = PatternPixel(x, y, frameId);
            if (got != expected) {
                // The longest text, with 10-digit coordinates and a 20-digit frame ID, takes 73
                // characters, so it fits.
                char text[96];
                std::snprintf(text, sizeof text, "%u,%u: got %u, expected %u (frame %llu)", x, y, got, expected,
                              static_cast<unsigned long long>(frameId));
                return text;
            }
        }
    }
    return "";
}

}  // namespace fakecam
