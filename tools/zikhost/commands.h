// commands.h - what zikhost does, one function per command; each returns the exit code.
#pragma once

#include <cstdint>
#include <string>

#include "tools/zikhost/host_session.h"

namespace zikhost {

int ListChannels(HostSession& session);
int ListFeatures(HostSession& session, int32_t channel);
int GetFeature(HostSession& session, int32_t channel, const std::string& name);
int SetFeature(HostSession& session, int32_t channel, const std::string& name, const std::string& value);
int ExecuteFeature(HostSession& session, int32_t channel, const std::string& name);

struct Roi {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The trigger modes, as SetupCommonParams takes them.
enum class GrabMode { kManual, kFreeRun, kHardwareAuto, kHardwareSemiAuto };

struct GrabOptions {
    int32_t channel = 0;
    int32_t count = 1;
    GrabMode mode = GrabMode::kFreeRun;
    double exposure = -1.0;  // seconds; negative: the channel's own
    bool fullFrame = true;   // false: `roi`
    Roi roi;
    bool risingEdge = true;
    std::string outDir = ".";
    double timeout = 5.0;  // seconds, for each image
};

int Grab(HostSession& session, const GrabOptions& options);

}  // namespace zikhost
