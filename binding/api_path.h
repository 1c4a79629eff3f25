// api_path.h - where the camera SDK is installed.
#pragma once

#include <filesystem>

namespace adapter {

// The folder named by KORVEX_HOME (empty when unset), whether or not it exists. A status
// query that fails for another reason than absence raises std::filesystem::filesystem_error.
std::filesystem::path GetKvxApiPath();

}  // namespace adapter
