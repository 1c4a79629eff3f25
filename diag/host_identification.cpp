// host_identification.cpp - the calling program, its file version and its trigger model, for the log.
#include "diag/host_identification.h"

#include <string>
#include <tuple>

#include "diag/adapter_log.h"

namespace adapter {

namespace {

const char* const kLabel = "CheckTriggerModel";
constexpr platform::FileVersion kFirstNewTriggerModel{2, 3, 0, 14};

// Either slash ends the folder part, so "C:\apps\host.exe" gives "host.exe"; a path without one
// comes back whole, and an empty path stays empty.
std::string FileNamePart(const std::string& path) {
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

bool UsesNewTriggerModel(const platform::FileVersion& version) {
    const auto numbers = [](const platform::FileVersion& v) { return std::tie(v.major, v.minor, v.build, v.revision); };
    return numbers(version) >= numbers(kFirstNewTriggerModel);
}

bool CheckTriggerModel() {
    const std::string path = platform::ProcessImagePath();
    AdapterLog(__LINE__, "%s: Calling process: %s\n", kLabel, path.c_str());

    platform::FileVersion version;  // all numbers 0 unless the program has a version
    if (platform::ReadFileVersion(path, version)) {
        AdapterLog(__LINE__, "%s: %s version: %u.%u.%u.%u\n", kLabel, FileNamePart(path).c_str(),
                   unsigned{version.major}, unsigned{version.minor}, unsigned{version.build},
                   unsigned{version.revision});
    }
    // When no version was read, the major number 0 already loses against 2, which gives the old
    // model without a branch of its own.
    const bool isNew = UsesNewTriggerModel(version);
    AdapterLog(__LINE__, "%s: Using %s trigger model.\n", kLabel, isNew ? "new" : "old");
    return isNew;
}

}  // namespace adapter
