// jpeg_reader.h - JPEG images decoded with stb_image, for the live view's frames.
#pragma once

#include <string>
#include <vector>

namespace zikhost_test {

struct DecodedJpeg {
    bool ok = false;
    std::string failure;  // stb's reason when not ok
    int width = 0;
    int height = 0;
    std::vector<unsigned char> grey;  // row by row
};

DecodedJpeg DecodeJpegAsGrey(const std::string& bytes);

}  // namespace zikhost_test
