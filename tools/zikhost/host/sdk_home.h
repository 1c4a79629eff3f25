// sdk_home.h - which camera SDK installation a run uses, and why the adapter could not use it.
#pragma once

#include <string>
#include <vector>

namespace zikhost {

struct SdkHome {
    std::string path;    // empty: none could be chosen
    std::string origin;  // how it was chosen, for messages
};

// --sdk-home when given, else KORVEX_HOME when set, else the simulated SDK home of the build
// (beside the tool's bin folder) when it exists.
SdkHome ChooseSdkHome(const std::string& option);

// The simulated SDK home beside this zikhost's bin folder: the build's korvex-home, else a
// package's demo-home; the build's when there is neither.
std::string SimulatedSdkHome();

// Why the adapter handed out no channel for index 0, from the SDK home, the text the adapter
// left and its log (`log` this run's entries, or empty with `whyUnread` saying why it was not
// read). Empty when the SDK started and simply found no camera.
std::string ExplainNoChannel(const SdkHome& home, const std::string& adapterText, const std::vector<std::string>& log,
                             const std::string& whyUnread);

}  // namespace zikhost
