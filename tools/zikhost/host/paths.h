// paths.h - paths as zikhost prints them: with the platform's one separator throughout.
#pragma once

#include <filesystem>
#include <string>

namespace zikhost {

// "Z:\work\home\bin\KvxC.dll" rather than "Z:\work\home/bin/KvxC.dll".
std::string ShownPath(const std::filesystem::path& path);

}  // namespace zikhost
