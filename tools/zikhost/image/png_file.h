// png_file.h - writing PNG files.
#pragma once

#include <string>

#include "tools/zikhost/image/host_image.h"

namespace zikhost {

// Writes `pixels` to `path`; false when the file could not be written.
bool WritePng(const std::string& path, const PngPixels& pixels);

}  // namespace zikhost
