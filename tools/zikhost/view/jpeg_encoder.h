// jpeg_encoder.h - the live view's images as JPEG. libjpeg-turbo where the build finds it; stb's
// encoder (several times slower) where it does not, as in the Windows cross build.
#pragma once

#include <vector>

#include "tools/zikhost/image/host_image.h"

namespace zikhost {

// `display` has 8-bit samples, grey or RGB; empty when the encoder fails. Quality 1 to 100.
std::vector<unsigned char> EncodeJpeg(const PngPixels& display, int quality);

// "libjpeg-turbo" or "stb_image_write", for --verbose and the measurements.
const char* JpegEncoderName();

}  // namespace zikhost
