// host_image.h - an image as the adapter hands it to its host, and the pixels a PNG file takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zikhost {

// Pixels ready for a PNG file: rows without gaps, 16-bit samples in the file's byte order
// (most significant byte first).
struct PngPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 1;  // 1 grey, 3 RGB
    int bitDepth = 8;  // 8 or 16
    std::vector<unsigned char> bytes;
};

// The bytes the adapter writes for one image of `imageType`, width x height; 0 for a type this
// host does not know.
size_t HostImageBytes(uint32_t imageType, uint32_t width, uint32_t height);

// A text naming the image type, for messages ("Mono12Packed", "RGB planes", ...).
std::string HostImageTypeName(uint32_t imageType);

// Mono8 as 8-bit grey; Mono10/12/14/16 and Mono12Packed as 16-bit grey spread over the whole
// 16-bit range, as a viewer expects; the three colour planes as RGB. `image` holds
// HostImageBytes(...) bytes.
PngPixels ToPngPixels(uint32_t imageType, uint32_t width, uint32_t height, const unsigned char* image);

}  // namespace zikhost
