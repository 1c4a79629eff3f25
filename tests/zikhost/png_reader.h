// png_reader.h - PNG files read back with stb_image, for the tests of the images zikhost writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zikhost_test {

struct DecodedPng {
    bool ok = false;
    int width = 0;
    int height = 0;
    int channels = 0;               // as stored in the file
    int bitDepth = 0;               // 8 or 16
    std::vector<uint16_t> samples;  // row by row, channel by channel, at the file's depth
    std::vector<unsigned char> fileBytes;
};

DecodedPng ReadPng(const std::string& path);

}  // namespace zikhost_test
