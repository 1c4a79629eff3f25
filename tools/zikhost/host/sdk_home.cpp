// sdk_home.cpp - choosing the SDK home and explaining an SDK that did not come up.
//
// The adapter tells its host only "no channel" (and at most "ERROR while loading"); the reasons
// are in the folder it was pointed at and in its log. A user needs them named.
#include "tools/zikhost/host/sdk_home.h"

#include <cstdlib>
#include <filesystem>

#include "platform/support/support.h"
#include "tools/adapter_loader.h"
#include "tools/zikhost/host/log_witness.h"
#include "tools/zikhost/host/paths.h"

namespace fs = std::filesystem;

namespace zikhost {

namespace {

// Chooses the SDK folder and, when no channel came out of it, turns the state of that folder and
// the log into one message. ChooseSdkHome does not check a folder named by the user;
// ExplainNoChannel does so afterwards. It works from the outside in, from the folder to the
// library files, their loading and finally the log, and the first check that fails gives the
// answer. Each later check relies on the earlier ones having passed.
const char* const kHomeVariable = "KORVEX_HOME";

bool IsDirectory(const fs::path& path) {
    // The error_code overload does not throw on a failed query; a path that cannot be examined
    // counts as no directory.
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// "KORVEX_HOME=<path>" or "<path> (--sdk-home)": how the user recognises the folder.
std::string Named(const SdkHome& home) {
    // Compares with the very text ChooseSdkHome stores as origin for the environment variable; the
    // two have to stay the same for this form to appear.
    if (home.origin == kHomeVariable) return std::string(kHomeVariable) + "=" + ShownPath(home.path);
    return ShownPath(home.path) + " (" + home.origin + ")";
}

std::string WithAdapterText(const std::string& message, const std::string& adapterText) {
    return adapterText.empty() ? message : message + " [adapter: " + adapterText + "]";
}

// The first of the SDK's libraries that the system loader refuses, loaded the way the adapter
// loads it, with the loader's reason; empty when both load.
std::string UnloadableLibrary(const fs::path& bin) {
    for (const char* library : {platform::kSdkLibraryFile, platform::kTransformLibraryFile}) {
        const std::string path = (bin / library).string();
        platform::ModuleHandle module = platform::LoadLibraryFromOwnDir(path.c_str());
        if (module) {
            // The load was only a trial, so the handle is given back at once.
            platform::FreeLibraryModule(module);
            continue;
        }
        // Fetched directly after the refused load, before another library is tried.
        const std::string reason = platform::LastLoadFailure();
        return ShownPath(path) + " cannot be loaded: " + (reason.empty() ? "the system loader refused it" : reason);
    }
    return std::string();
}

}  // namespace

// demo-home wins only when it exists and korvex-home does not. The returned folder may not exist,
// so ChooseSdkHome tests it again, while ExplainNoChannel merely prints it.
std::string SimulatedSdkHome() {
    const fs::path top = fs::path(platform::ExecutableDirectory()).parent_path();
    const std::string package = (top / "demo-home").string();
    return !IsDirectory((top / "korvex-home").string()) && IsDirectory(package) ? package
                                                                                : (top / "korvex-home").string();
}

SdkHome ChooseSdkHome(const std::string& option) {
    if (!option.empty()) return {option, "--sdk-home"};
    const char* variable = std::getenv(kHomeVariable);
    // A variable that is set but empty counts as not set and falls through to the simulated home.
    if (variable && *variable) return {variable, kHomeVariable};
    const std::string simulated = SimulatedSdkHome();
    const bool packaged = fs::path(simulated).filename() == "demo-home";
    if (IsDirectory(simulated))
        return {simulated, packaged ? "the demo home of this package, as KORVEX_HOME is not set"
                                    : "the simulated SDK of this build, as KORVEX_HOME is not set"};
    // The empty path is what ExplainNoChannel tests first.
    return {std::string(), std::string()};
}

std::string ExplainNoChannel(const SdkHome& home, const std::string& adapterText, const std::vector<std::string>& log,
                             const std::string& whyUnread) {
    if (home.path.empty())
        return WithAdapterText(std::string(kHomeVariable) +
                                   " is not set, and there is no simulated SDK beside this zikhost (" +
                                   ShownPath(SimulatedSdkHome()) + " or demo-home" +
                                   "): set KORVEX_HOME to the camera SDK's installation folder, or pass --sdk-home",
                               adapterText);
    // Has to precede the next check, which would report an existing file as a folder that does not
    // exist.
    if (Exists(home.path) && !IsDirectory(home.path))
        return WithAdapterText(Named(home) + ": this is a file; the camera SDK's installation folder is needed",
                               adapterText);
    if (!IsDirectory(home.path)) return WithAdapterText(Named(home) + ": this folder does not exist", adapterText);

    const fs::path bin = fs::path(home.path) / "bin";
    // Both files are looked for before either is loaded, so a missing one is named as missing and
    // not through the loader's reason.
    for (const char* library : {platform::kSdkLibraryFile, platform::kTransformLibraryFile}) {
        if (!Exists(bin / library))
            return WithAdapterText(Named(home) + ": the camera SDK is missing there: no " + ShownPath(bin / library),
                                   adapterText);
    }
    const std::string unloadable = UnloadableLibrary(bin);
    if (!unloadable.empty()) return WithAdapterText(Named(home) + ": " + unloadable, adapterText);
    // Must stay ahead of the log searches: without entries they would all come back empty, and the
    // missing SUCCESS line would be blamed on the libraries.
    if (!whyUnread.empty())
        return WithAdapterText("the adapter handed out no channel from " + Named(home) + ", and " + whyUnread +
                                   ", so zikhost cannot tell whether the SDK started",
                               adapterText);

    const std::string missingEntry = FindEntry(log, "::AssignProcAddress: Could not find ");
    if (!missingEntry.empty()) {
        // 15 is the length of "Could not find "; what follows it is the entry point's name.
        const std::string name = missingEntry.substr(missingEntry.find("Could not find ") + 15);
        return Named(home) + ": a library in " + ShownPath(bin) + " lacks the entry point " + name +
               " (not the SDK version this adapter needs)";
    }
    const std::string failedStart = FindEntry(log, "InitializeAdapter: FAILED.");
    if (!failedStart.empty()) return "the camera SDK in " + Named(home) + " did not start: " + failedStart;
    const std::string failedListing = FindEntry(log, "Error while enumerating cameras");
    if (!failedListing.empty())
        return "the camera SDK in " + Named(home) + " could not list its cameras: " + failedListing;
    // FAILED was ruled out above, so here the log holds neither outcome of the start.
    if (FindEntry(log, "InitializeAdapter: SUCCESS.").empty())
        return WithAdapterText(Named(home) + ": the adapter could not bind the libraries in " + ShownPath(bin) +
                                   " (see its log, " + ShownPath(AdapterLibrary::LogPath()) + ")",
                               adapterText);
    // The SDK started and listed its cameras without a logged error, so only the adapter's own
    // text is left; when that is empty too, the caller gets the empty answer.
    return adapterText;
}

}  // namespace zikhost
