// png_reader.cpp - decoding with stb_image.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "tests/zikhost/png_reader.h"

#include <fstream>
#include <iterator>

namespace zikhost_test {

// Loads the whole file, then lets stb_image decode it from memory at the depth the file stores, so
// 16-bit samples are not cut to 8. A file that cannot be read or decoded leaves ok false, while
// fileBytes keeps whatever was read.
DecodedPng ReadPng(const std::string& path) {
    DecodedPng png;
    std::ifstream in(path, std::ios::binary);
    png.fileBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const auto* bytes = png.fileBytes.data();
    const int length = static_cast<int>(png.fileBytes.size());
    if (length == 0) return png;
    png.bitDepth = stbi_is_16_bit_from_memory(bytes, length) ? 16 : 8;
    if (png.bitDepth == 16) {
        // The final 0 keeps the file's own channel count instead of converting to a fixed one.
        stbi_us* pixels = stbi_load_16_from_memory(bytes, length, &png.width, &png.height, &png.channels, 0);
        if (!pixels) return png;
        png.samples.assign(pixels, pixels + size_t(png.width) * png.height * png.channels);
        stbi_image_free(pixels);
    } else {
        stbi_uc* pixels = stbi_load_from_memory(bytes, length, &png.width, &png.height, &png.channels, 0);
        if (!pixels) return png;
        png.samples.assign(pixels, pixels + size_t(png.width) * png.height * png.channels);
        stbi_image_free(pixels);
    }
    png.ok = true;
    return png;
}

}  // namespace zikhost_test
