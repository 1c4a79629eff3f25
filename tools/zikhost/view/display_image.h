// display_image.h - an image as a screen shows it: 8 bits per sample, grey or RGB, and the
// histogram of its samples.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/zikhost/image/host_image.h"

namespace zikhost {

// The PNG pixels with 16-bit samples cut to their upper 8 bits; 8-bit ones as they are.
PngPixels ToDisplayPixels(PngPixels pixels);

// One histogram of 256 bins per channel of an 8-bit image (one for grey, three for RGB).
using Histogram = std::vector<std::array<uint32_t, 256>>;
Histogram HistogramOf(const PngPixels& display);

}  // namespace zikhost
