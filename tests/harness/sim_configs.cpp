// sim_configs.cpp - simulator configuration builders.
#include "tests/harness/sim_configs.h"

#include <cstdio>

namespace harness {

// Builds simulator configurations as JSON text by plain string concatenation. Test data goes from
// a FrameCamera through ToSimCamera into a SimCamera, which CameraJson turns into one object and
// ConfigJson joins with others into a document. Ids, model names and similar text pass through
// JsonString, which escapes quotes, backslashes and control characters. Members such as features,
// extra and tlVendor are pasted in as raw JSON, so callers must supply valid fragments with the
// right commas.
std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    // Taken as unsigned char, bytes from 0x80 up pass through unchanged; as negative signed values
    // they would land in the control character branch.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

std::string StandardFeatures() {
    return R"({"name": "Width", "type": "Int", "value": 1936, "min": 8, "max": 4096, "increment": 8},
              {"name": "Height", "type": "Int", "value": 1216, "min": 8, "max": 4096, "increment": 2},
              {"name": "ExposureTime", "type": "Float", "value": 5000.0, "min": 32.0, "max": 1000000.0},
              {"name": "PixelFormat", "type": "Enum", "entries": ["Mono8", "Mono12"], "value": "Mono8"},
              {"name": "TriggerMode", "type": "Enum", "entries": ["Off", "On"], "value": "Off"},
              {"name": "AcquisitionStart", "type": "Command"})";
}

// tlVendor and packetSizeCompletion go in unquoted so that a test can pass null; a string there
// must already have been through JsonString.
std::string CameraJson(const SimCamera& camera) {
    std::string json =
        "{\"id\": " + JsonString(camera.id) + ", \"model\": " + JsonString(camera.model) +
        ", \"serial\": " + JsonString(camera.serial) + ", \"interface\": " + JsonString(camera.interface) +
        ", \"tlVendor\": " + camera.tlVendor + ", \"streams\": " + JsonString(camera.streams) +
        ", \"packetSizeCompletion\": " + camera.packetSizeCompletion +
        ", \"openStatus\": " + std::to_string(camera.openStatus) +
        ", \"closeStatus\": " + std::to_string(camera.closeStatus) +
        ", \"closeFailures\": " + std::to_string(camera.closeFailures) + ", \"timing\": " + JsonString(camera.timing) +
        ", \"image\": " + JsonString(camera.image) + ", \"features\": [" + camera.features + "]";
    if (!camera.extra.empty()) json += ", " + camera.extra;
    return json + "}";
}

std::string ConfigJson(const std::vector<SimCamera>& cameras, const std::string& extra) {
    std::string json = "{";
    if (!extra.empty()) json += extra + ", ";
    json += "\"cameras\": [";
    // The separator precedes each camera but the first, so an empty list gives a valid empty
    // array.
    for (size_t i = 0; i < cameras.size(); ++i) json += (i ? ", " : "") + CameraJson(cameras[i]);
    return json + "]}";
}

namespace {

// Ends in a comma because another feature must follow; as the last array member it would break the
// JSON.
std::string IntFeature(const char* name, int64_t value) {
    return "{\"name\": \"" + std::string(name) + "\", \"type\": \"Int\", \"value\": " + std::to_string(value) +
           ", \"min\": 0, \"max\": 65535},";
}

// `entries` is raw JSON, already quoted and separated by commas, while `value` is plain text and
// is quoted here.
std::string EnumFeature(const char* name, const std::string& entries, const std::string& value) {
    return "{\"name\": \"" + std::string(name) + "\", \"type\": \"Enum\", \"entries\": [" + entries +
           "], \"value\": " + JsonString(value) + "},";
}

}  // namespace

std::string PixelFormatEntries() {
    return R"({"name": "Mono8", "value": 17301505}, {"name": "Mono12", "value": 17825797},
              {"name": "Mono16", "value": 17825799}, {"name": "Mono10p", "value": 17432646},
              {"name": "RGB8", "value": 35127316}, {"name": "BGR8", "value": 35127317},
              {"name": "BayerRG8", "value": 17301513}, {"name": "BayerGR8", "value": 17301512},
              {"name": "BayerGB8", "value": 17301514}, {"name": "BayerBG8", "value": 17301515},
              {"name": "YUV422_8", "value": 34603058}, {"name": "YUV422_8_UYVY", "value": 34603039})";
}

SimCamera ToSimCamera(const FrameCamera& camera) {
    SimCamera sim;
    sim.id = camera.id;
    // The first close fails with -13 and later ones succeed, which keeps the camera open after the
    // hand-out.
    if (camera.leftOpen) {
        sim.closeStatus = -13;
        sim.closeFailures = 1;
    }
    // Replaces the standard features, so ExposureTime exists only if camera.features adds it. That
    // text sits between two fragments and must be empty or end in a comma. A trigger of "Line0"
    // gives TriggerMode On with source Line0; an empty one gives Off with source Software.
    sim.features = IntFeature("Width", camera.width) + IntFeature("Height", camera.height) + IntFeature("OffsetX", 0) +
                   IntFeature("OffsetY", 0) + EnumFeature("PixelFormat", PixelFormatEntries(), camera.pixelFormat) +
                   EnumFeature("TriggerMode", R"("Off", "On")", camera.trigger.empty() ? "Off" : "On") +
                   EnumFeature("TriggerSource", R"("Software", "Line0", "Line1")",
                               camera.trigger.empty() ? "Software" : camera.trigger) +
                   EnumFeature("TriggerActivation", R"("RisingEdge", "FallingEdge", "AnyEdge")", "RisingEdge") +
                   camera.features +
                   R"({"name": "AcquisitionStart", "type": "Command"},
                      {"name": "AcquisitionStop", "type": "Command"},
                      {"name": "TriggerSoftware", "type": "Command"})";
    sim.extra = camera.capture;
    sim.image = camera.image;
    return sim;
}

}  // namespace harness
