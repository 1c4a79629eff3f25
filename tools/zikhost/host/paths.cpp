// paths.cpp - paths as zikhost prints them.
#include "tools/zikhost/host/paths.h"

namespace zikhost {

std::string ShownPath(const std::filesystem::path& path) {
    std::filesystem::path shown = path;
    return shown.make_preferred().string();
}

}  // namespace zikhost
