// sdk_home.h - which camera SDK installation a run uses, and why the adapter could not use it.
#pragma once

#include <filesystem>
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

// The simulated SDK home that a build lays out beside its bin folder.
std::string SimulatedSdkHome();

// Why the adapter handed out no channel for index 0, from the SDK home, the text the adapter
// left and its log (`log` empty and `logRead` false when the log is off). Empty when the SDK
// started and simply found no camera.
std::string ExplainNoChannel(const SdkHome& home, const std::string& adapterText,
                             const std::vector<std::string>& log, bool logRead);

// The state of the adapter's log file before a call, so that a file left by an earlier run
// (the log since switched off) is not taken for this run's.
class LogFileStamp {
public:
    LogFileStamp();  // now
    // True when the file exists and was written since the stamp was taken.
    bool WrittenSince() const;

private:
    bool existed_ = false;
    std::filesystem::file_time_type time_{};
};

// The adapter's log entries without their time prefix; false when there is no log file.
bool ReadAdapterLog(std::vector<std::string>& messages);

}  // namespace zikhost
