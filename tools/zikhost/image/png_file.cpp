// png_file.cpp - PNG files through stb_image_write.
//
// stb writes 8 bits per sample only. A 16-bit grey image has the same row layout as an 8-bit
// grey-and-alpha one (two bytes per pixel, filters working on the byte two places back), so it
// is encoded as such and its header then names 16-bit grey.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "tools/zikhost/image/png_file.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zikhost {

namespace {

// Offsets in a PNG file whose first chunk is IHDR.
constexpr size_t kHeaderChunkType = 12;  // "IHDR", then its 13 data bytes
constexpr size_t kBitDepth = 24;
constexpr size_t kColourType = 25;
constexpr size_t kHeaderCrc = 29;
constexpr unsigned char kGrey = 0;

uint32_t Crc32(const unsigned char* bytes, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void MarkAsSixteenBitGrey(unsigned char* png) {
    png[kBitDepth] = 16;
    png[kColourType] = kGrey;
    const uint32_t crc = Crc32(png + kHeaderChunkType, 4 + 13);
    for (int i = 0; i < 4; ++i) png[kHeaderCrc + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
}

}  // namespace

bool WritePng(const std::string& path, const PngPixels& pixels) {
    const bool sixteenBit = pixels.bitDepth == 16;
    const int bytesPerPixel = pixels.channels * (sixteenBit ? 2 : 1);
    int length = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> png(
        stbi_write_png_to_mem(pixels.bytes.data(), static_cast<int>(pixels.width) * bytesPerPixel,
                              static_cast<int>(pixels.width), static_cast<int>(pixels.height), bytesPerPixel, &length),
        std::free);
    if (!png) return false;
    if (sixteenBit) MarkAsSixteenBitGrey(png.get());

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(png.get(), 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
    return std::fclose(file) == 0 && written;
}

}  // namespace zikhost
