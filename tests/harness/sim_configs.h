// sim_configs.h - small builders for simulator configurations used by the adapter tests.
#pragma once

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
    std::string features = StandardFeatures();  // JSON array members, without brackets
    std::string extra;                          // further members of the camera object
};

std::string CameraJson(const SimCamera& camera);
// A whole configuration; `extra` holds further top-level members ("faults", versions, ...).
std::string ConfigJson(const std::vector<SimCamera>& cameras, const std::string& extra = "");

}  // namespace harness
