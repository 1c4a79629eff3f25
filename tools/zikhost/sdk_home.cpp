// sdk_home.cpp - choosing the SDK home and explaining an SDK that did not come up.
//
// The adapter tells its host only "no channel" (and at most "ERROR while loading"); the reasons
// are in the folder it was pointed at and in its log. A user needs them named.
#include "tools/zikhost/sdk_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "tools/adapter_loader.h"

namespace fs = std::filesystem;

namespace zikhost {

namespace {

// Doubles as a marker: ChooseSdkHome stores this text as the origin of a home taken from the
// environment, and Named compares against it, so both must keep using the constant.
const char* const kHomeVariable = "KORVEX_HOME";

// The error_code overload turns a missing or unreadable path into false instead of an exception,
// which would replace the explanation being put together.
bool IsDirectory(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool IsFile(const fs::path& path) {
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

// The first log entry containing `needle`, without its line end; empty when there is none.
std::string FindEntry(const std::vector<std::string>& log, const std::string& needle) {
    for (const std::string& entry : log)
        if (entry.find(needle) != std::string::npos) return entry;
    return std::string();
}

// "KORVEX_HOME=<path>" or "--sdk-home <path>": how the user recognises the folder.
std::string Named(const SdkHome& home) {
    // With /opt/sdk this gives "KORVEX_HOME=/opt/sdk" for a home from the environment and
    // "/opt/sdk (--sdk-home)" for one from the option.
    if (home.origin == kHomeVariable) return std::string(kHomeVariable) + "=" + home.path;
    return home.path + " (" + home.origin + ")";
}

std::string WithAdapterText(const std::string& message, const std::string& adapterText) {
    return adapterText.empty() ? message : message + " [adapter: " + adapterText + "]";
}

}  // namespace

std::string SimulatedSdkHome() {
    // From /build/bin this makes /build/korvex-home. With a trailing separator parent_path would
    // drop only that separator and stay inside bin.
    return (fs::path(platform::ExecutableDirectory()).parent_path() / "korvex-home").string();
}

SdkHome ChooseSdkHome(const std::string& option) {
    // A folder the user named, here or in the variable, is taken without looking at the disk:
    // ExplainNoChannel reports a wrong one, where falling through to the next choice would hide
    // the mistake. Only the simulated home must exist to be chosen.
    if (!option.empty()) return {option, "--sdk-home"};
    const char* variable = std::getenv(kHomeVariable);
    // A variable set to an empty text counts as not set.
    if (variable && *variable) return {variable, kHomeVariable};
    const std::string simulated = SimulatedSdkHome();
    if (IsDirectory(simulated)) return {simulated, "the simulated SDK of this build, as KORVEX_HOME is not set"};
    return {std::string(), std::string()};
}

LogFileStamp::LogFileStamp() {
    std::error_code failed;
    time_ = fs::last_write_time(AdapterLibrary::LogPath(), failed);
    // When the time cannot be read, time_ means nothing; WrittenSince looks at existed_ first.
    existed_ = !failed;
}

bool LogFileStamp::WrittenSince() const {
    std::error_code failed;
    const fs::file_time_type now = fs::last_write_time(AdapterLibrary::LogPath(), failed);
    // A file that has appeared since counts as written. Otherwise any different time does, even an
    // earlier one, so a clock set back does not matter.
    return !failed && (!existed_ || now != time_);
}

bool ReadAdapterLog(std::vector<std::string>& messages) {
    messages.clear();
    std::ifstream in(AdapterLibrary::LogPath(), std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode leaves the \r of a CRLF line end in place on every system, so it is removed
        // here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "[hh:mm:ss:mmm Lnnnnn] " opens every entry; a line without it continues one.
        const bool prefixed = line.size() >= 22 && line[0] == '[' && line.compare(20, 2, "] ") == 0;
        // The bracket closes at index 20 and a space follows at 21, so the text starts at 22. A
        // continuation line becomes an element of its own, and FindEntry returns one line, never a
        // whole multi-line entry.
        messages.push_back(prefixed ? line.substr(22) : line);
    }
    return true;
}

std::string ExplainNoChannel(const SdkHome& home, const std::string& adapterText,
                             const std::vector<std::string>& log, bool logRead) {
    // The checks run from the folder to the log, and each relies on the ones before it: the first
    // that fails is the cause reported.
    if (home.path.empty())
        return WithAdapterText(std::string(kHomeVariable) +
                                   " is not set, and there is no simulated SDK beside this zikhost (" +
                                   SimulatedSdkHome() +
                                   "): set KORVEX_HOME to the camera SDK's installation folder, or pass --sdk-home",
                               adapterText);
    if (!IsDirectory(home.path))
        return WithAdapterText(Named(home) + ": this folder does not exist", adapterText);

    const fs::path bin = fs::path(home.path) / "bin";
    for (const char* library : {platform::kSdkLibraryFile, platform::kTransformLibraryFile}) {
        if (!IsFile(bin / library))
            return WithAdapterText(Named(home) + ": the camera SDK is missing there: no " + (bin / library).string(),
                                   adapterText);
    }
    // Comes after the folder checks because those need no log and still name a cause when it is
    // off.
    if (!logRead)
        return WithAdapterText(
            "the adapter handed out no channel from " + Named(home) +
                ", and its log is switched off, so zikhost cannot tell whether the SDK started",
            adapterText);

    const std::string missingEntry = FindEntry(log, "::AssignProcAddress: Could not find ");
    if (!missingEntry.empty()) {
        // "Could not find " is 15 characters long, so the name is what follows it. The needle
        // found above contains these words, so find cannot miss.
        const std::string name = missingEntry.substr(missingEntry.find("Could not find ") + 15);
        return Named(home) + ": a library in " + bin.string() + " lacks the entry point " + name +
               " (not the SDK version this adapter needs)";
    }
    // Looked for after the missing entry point, which is the more precise cause when the log holds
    // both.
    const std::string failedStart = FindEntry(log, "InitializeAdapter: FAILED.");
    if (!failedStart.empty())
        return "the camera SDK in " + Named(home) + " did not start: " + failedStart;
    const std::string failedListing = FindEntry(log, "Error while enumerating cameras");
    if (!failedListing.empty())
        return "the camera SDK in " + Named(home) + " could not list its cameras: " + failedListing;
    // Neither a failure nor a success was logged, so the start never got as far as a result.
    if (FindEntry(log, "InitializeAdapter: SUCCESS.").empty())
        return WithAdapterText(Named(home) + ": the libraries in " + bin.string() +
                                   " could not be loaded (not a camera SDK for this system?)",
                               adapterText);
    // The SDK started and listed its cameras without an error. An empty text here makes
    // HostSession carry on with no channels instead of throwing.
    return adapterText;
}

}  // namespace zikhost
