// fake_camera_support.h - what the tests against Aravis's simulated GigE Vision camera share: the
// check that they run where no broadcast can leave the machine, frames grabbed straight through
// Aravis's own API, and the camera's test pattern.
#pragma once

#include <arv.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fakecam {

// The camera as Aravis's device list names it, and what its record says.
constexpr const char* kCameraId = "Aravis-Fake-GV01";
constexpr const char* kModel = "Fake";
constexpr const char* kSerial = "GV01";
// At this exposure and gain the test pattern's brightness scale is exactly 1.
constexpr double kUnitScaleExposureUs = 10000.0;

// Ends the process unless its network namespace holds nothing but loopback (with_fake_camera.sh
// makes such a namespace): discovery must never broadcast anywhere else.
void RequireLoopbackOnlyNamespace();

// Looks at `condition` every 5 ms until it holds (true) or `limit` has passed (false).
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The fake camera's process, from KVXARV_FAKE_CAMERA_PID; 0 when not known.
int CameraProcess();

struct Frame {
    uint64_t frameId = 0;
    uint32_t width = 0, height = 0, pixelFormat = 0;
    std::vector<uint8_t> pixels;
};

// Opens the camera through Aravis itself (it must not be open elsewhere), sets the size, unit
// brightness and free run, and grabs `count` complete frames.
std::vector<Frame> GrabThroughAravis(int count, int width, int height);

// Through Aravis itself: the frames that arrive within `milliseconds` of the acquisition start
// while the trigger `selector` is on with `source` (the other trigger off); both triggers are off
// again afterwards.
int FramesThroughAravisWithTrigger(const char* selector, const char* source, int milliseconds);

// Sets features of the closed camera through Aravis itself, as another host would.
void SetThroughAravis(int width, int height, double exposureUs);
// The frame rate of free run, set through Aravis itself (the camera keeps it; 25 Hz at its start).
void SetFrameRateThroughAravis(double framesPerSecond);
// The entries of an enumeration as Aravis itself lists them, in its order.
std::vector<std::string> EntriesThroughAravis(const char* feature);
// Features of the closed camera as Aravis itself reads them, as text, in the order given.
std::vector<std::string> ValuesThroughAravis(const std::vector<std::string>& features);
// Reads the exposure bounds through Aravis itself.
void ExposureBoundsThroughAravis(double* min, double* max);

// How far the camera's frame counter moved from `previous` to `id`: GigE Vision's block ID is 16
// bits wide and skips 0 when it wraps (the fake camera starts near the wrap, at 65000).
inline uint64_t FrameIdStep(uint64_t previous, uint64_t id) {
    return id > previous ? id - previous : id + 65535 - previous;
}

// The fake camera's Mono8 test pattern at unit scale: a diagonal ramp that moves with the frame ID.
inline uint8_t PatternPixel(uint32_t x, uint32_t y, uint64_t frameId) {
    return static_cast<uint8_t>((x + y + frameId) % 255);
}

// The first pixel that differs from the pattern, as "x,y: got g, expected e"; "" when none does.
std::string PatternMismatch(const uint8_t* pixels, uint32_t width, uint32_t height, uint64_t frameId);

}  // namespace fakecam
