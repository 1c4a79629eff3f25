// command_line.h - zikhost's command line: what the user gave, the checks of each value, and the
// options each command takes. The commands themselves are a table in main.cpp.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

#include "tools/zikhost/commands/commands.h"

namespace zikhost {

struct Arguments {
    SessionSettings session;
    int32_t channel = 0;
    std::string feature;
    std::string value;
    GrabOptions grab;
    AcquisitionOptions stream;
    ViewOptions view;
    std::string mode = "freerun";
    std::string edge = "rising";
    std::string roi;
};

// "X,Y,W,H" with four whole numbers, offsets from 0, sizes from 1.
bool ParseRoi(const std::string& text, Roi& roi);
// A --mode the check accepted; anything else is free run.
GrabMode ModeOf(const std::string& name);

// Each command's options and arguments, in the order its help lists them.
void AddNothing(CLI::App& command, Arguments& arguments);
void AddChannelOnly(CLI::App& command, Arguments& arguments);
void AddFeatureName(CLI::App& command, Arguments& arguments);
void AddFeatureValue(CLI::App& command, Arguments& arguments);
void AddGrab(CLI::App& command, Arguments& arguments);
void AddStream(CLI::App& command, Arguments& arguments);
void AddView(CLI::App& command, Arguments& arguments);

// `options` with the mode, edge and region the user named.
AcquisitionOptions Completed(AcquisitionOptions options, const Arguments& arguments);

}  // namespace zikhost
