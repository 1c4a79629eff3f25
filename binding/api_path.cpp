// api_path.cpp - locating the camera SDK through KORVEX_HOME.
#include "binding/api_path.h"

#include <cstdlib>

#include "diag/adapter_log.h"

namespace adapter {

std::filesystem::path GetKvxApiPath() {
    const char* home = std::getenv("KORVEX_HOME");
    std::filesystem::path path(home ? home : "");

    // The throwing overload: absence is an answer, any other failure is the caller's problem.
    const std::filesystem::file_status status = std::filesystem::status(path);
    if (std::filesystem::is_directory(status))
        AdapterLog(__LINE__, "%s: KvxAPI path: %s\n", "GetKvxApiPath", path.string().c_str());
    else
        AdapterLog(__LINE__, "%s: KvxAPI not found.\n", "GetKvxApiPath");
    return path;
}

}  // namespace adapter
