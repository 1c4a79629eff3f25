// sim_configs.cpp - simulator configuration builders.
#include "tests/harness/sim_configs.h"

#include <cstdio>

namespace harness {

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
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

std::string CameraJson(const SimCamera& camera) {
    std::string json = "{\"id\": " + JsonString(camera.id) + ", \"model\": " + JsonString(camera.model) +
                       ", \"serial\": " + JsonString(camera.serial) + ", \"interface\": " +
                       JsonString(camera.interface) + ", \"tlVendor\": " + camera.tlVendor +
                       ", \"streams\": " + JsonString(camera.streams) +
                       ", \"packetSizeCompletion\": " + camera.packetSizeCompletion +
                       ", \"openStatus\": " + std::to_string(camera.openStatus) +
                       ", \"closeStatus\": " + std::to_string(camera.closeStatus) +
                       ", \"closeFailures\": " + std::to_string(camera.closeFailures) + ", \"features\": [" +
                       camera.features + "]";
    if (!camera.extra.empty()) json += ", " + camera.extra;
    return json + "}";
}

std::string ConfigJson(const std::vector<SimCamera>& cameras, const std::string& extra) {
    std::string json = "{";
    if (!extra.empty()) json += extra + ", ";
    json += "\"cameras\": [";
    for (size_t i = 0; i < cameras.size(); ++i) json += (i ? ", " : "") + CameraJson(cameras[i]);
    return json + "]}";
}

}  // namespace harness
