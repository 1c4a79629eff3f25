// jpeg_reader.cpp - decoding JPEG with stb_image (a copy of its own, PNG's reader has another).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

#include "tests/zikhost/jpeg_reader.h"

#include <memory>

namespace zikhost_test {

// Decodes from memory and copies the pixels out, so the result owns its data and stb's buffer is
// freed on return. The final argument 1 asks for one channel, so colour images arrive as grey too.
DecodedJpeg DecodeJpegAsGrey(const std::string& bytes) {
    DecodedJpeg jpeg;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                              &jpeg.width, &jpeg.height, &channels, 1),
        stbi_image_free);
    if (!pixels) {
        jpeg.failure = stbi_failure_reason();
        return jpeg;
    }
    jpeg.ok = true;
    // One byte per pixel: 640 x 480 gives 307,200.
    jpeg.grey.assign(pixels.get(), pixels.get() + static_cast<size_t>(jpeg.width) * jpeg.height);
    return jpeg;
}

}  // namespace zikhost_test
