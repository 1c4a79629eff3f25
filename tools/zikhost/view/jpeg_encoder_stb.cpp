// jpeg_encoder_stb.cpp - JPEG through stb_image_write, for builds without libjpeg-turbo.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "tools/zikhost/view/jpeg_encoder.h"

namespace zikhost {

namespace {

// Encodes display pixels to a JPEG held in memory. stb hands out its output in pieces, and Append
// adds each one to the vector that EncodeJpeg passes through as the context pointer.
void Append(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(context);
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

}  // namespace

std::vector<unsigned char> EncodeJpeg(const PngPixels& display, int quality) {
    std::vector<unsigned char> bytes;
    // A failed call may already have appended some pieces; they are dropped, since callers take an
    // empty vector as the sign of failure.
    if (!stbi_write_jpg_to_func(Append, &bytes, static_cast<int>(display.width), static_cast<int>(display.height),
                                display.channels, display.bytes.data(), quality))
        bytes.clear();
    return bytes;
}

const char* JpegEncoderName() { return "stb_image_write"; }

}  // namespace zikhost
