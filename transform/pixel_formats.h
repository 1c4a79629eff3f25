// pixel_formats.h - the pixel formats the transform library reads, and how their bytes are laid out.
#pragma once

#include <cstdint>

namespace kvxtransform {

// What the samples of a row mean.
enum class Layout : uint8_t {
    Mono,
    // A colour filter mosaic, named by the colours of the image's first two pixels.
    BayerRG,
    BayerGR,
    BayerGB,
    BayerBG,
    // Three 8-bit components per pixel, and a fourth (alpha) that a conversion drops.
    Rgb,
    Bgr,
    Rgba,
    Bgra,
    // 8-bit YCbCr 4:2:2: two pixels share one pair of chroma samples in four bytes.
    Yuyv,
    Uyvy,
};

// How one sample is stored. Rows begin on a byte boundary.
enum class Storage : uint8_t {
    Byte,         // 8 bits
    Word,         // 16 bits little endian; the significant bits are the low ones, the rest is ignored
    Lsb10p,       // 4 samples in 5 bytes, least significant bit first (the "p" layouts)
    Lsb12p,       // 2 samples in 3 bytes, least significant bit first
    Gev12Packed,  // 2 samples in 3 bytes: the two high bytes outside, both low nibbles in the middle
};

struct PixelFormat {
    uint32_t code;  // PFNC code
    Layout layout;
    Storage storage;
    uint8_t bits;  // significant bits of a sample
};

// The format with this code, or null when the library does not read it.
const PixelFormat* FindPixelFormat(uint32_t code);

// A PFNC code carries the bits one pixel occupies in bits 16 to 23.
constexpr uint32_t BitsPerPixel(uint32_t code) { return (code >> 16) & 0xFF; }

inline bool IsBayer(Layout layout) {
    return layout == Layout::BayerRG || layout == Layout::BayerGR || layout == Layout::BayerGB ||
           layout == Layout::BayerBG;
}

}  // namespace kvxtransform
