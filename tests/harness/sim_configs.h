// sim_configs.h - small builders for simulator configurations used by the adapter tests and the
// benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace harness {

// A JSON string literal of `text`.
std::string JsonString(const std::string& text);

// The features most tests need: image size 1936 x 1216, ExposureTime 5000 us from 32 us.
std::string StandardFeatures();

struct SimCamera {
    std::string id = "DEV_QG0001";
    std::string model = "QG-125M";
    std::string serial = "QG125-0001";
    std::string interface = "GigE";
    std::string tlVendor = JsonString("Quellin Imaging GmbH");  // a JSON value; "null": unreadable
    std::string streams = "gige";                               // gige, plain or none
    std::string packetSizeCompletion = JsonString("immediate");
    int openStatus = 0;
    int closeStatus = 0;
    int closeFailures = -1;
    // Tests ask for frames as fast as buffers come back and for the byte pattern as the image
    // ("camera" and "scene" are the simulator's defaults).
    std::string timing = "buffers";
    std::string image = "pattern";
    std::string features = StandardFeatures();  // JSON array members, without brackets
    std::string extra;                          // further members of the camera object
};

std::string CameraJson(const SimCamera& camera);

// A camera that delivers frames. Its FrameStart trigger is on with `trigger` as its source, or
// off (free run) when `trigger` is empty; it has no trigger selector, so that the one trigger is
// the FrameStart one whatever the camera model does with selectors. It stays open after the
// hand-out: its close at channel opening fails once, as if a channel operation had opened it.
struct FrameCamera {
    std::string id = "DEV_QG0001";
    int64_t width = 64;
    int64_t height = 48;
    std::string pixelFormat = "Mono8";  // an entry of the camera's PixelFormat feature (below)
    std::string trigger = "Software";
    std::string features;  // further feature objects, each followed by a comma
    std::string capture;   // further camera members: "frameRate", "incompleteEvery", "chunkBytes", ...
    bool leftOpen = true;
    std::string image = "pattern";  // or "scene"
};

// The PixelFormat entries every frame camera offers, with their PFNC codes.
std::string PixelFormatEntries();
SimCamera ToSimCamera(const FrameCamera& camera);
// A whole configuration; `extra` holds further top-level members ("faults", versions, ...).
std::string ConfigJson(const std::vector<SimCamera>& cameras, const std::string& extra = "");

}  // namespace harness
