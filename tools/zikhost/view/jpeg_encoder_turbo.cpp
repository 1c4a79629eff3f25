// jpeg_encoder_turbo.cpp - JPEG through libjpeg-turbo's TurboJPEG interface.
#include <turbojpeg.h>

#include <memory>

#include "tools/zikhost/view/jpeg_encoder.h"

namespace zikhost {

// Compresses the display pixels in one TurboJPEG call and copies the result into a vector; the
// handle is destroyed on every way out.
std::vector<unsigned char> EncodeJpeg(const PngPixels& display, int quality) {
    std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
    if (!encoder) return {};
    const bool grey = display.channels == 1;
    unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    // Pitch 0 says the rows lie packed, without padding.
    const int failed = tjCompress2(encoder.get(), display.bytes.data(), static_cast<int>(display.width), 0,
                                   static_cast<int>(display.height), grey ? TJPF_GRAY : TJPF_RGB, &jpeg, &length,
                                   grey ? TJSAMP_GRAY : TJSAMP_420, quality, TJFLAG_FASTDCT);
    std::vector<unsigned char> bytes;
    if (!failed) bytes.assign(jpeg, jpeg + length);
    // The buffer was allocated by tjCompress2, because jpeg went in as null, so tjFree has to
    // release it.
    tjFree(jpeg);
    return bytes;
}

const char* JpegEncoderName() { return "libjpeg-turbo"; }

}  // namespace zikhost
