// scene_check.h - gvcam's picture as a test reads it: the scene's rules (sim/README.md, Images)
// and the layouts of the formats written out afresh here, so that a frame's bytes are held to
// them pixel by pixel, through Aravis as gvcam sent them and through the adapter as a host gets
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace scenecheck {

// What a frame's samples are: the mono ramp, the colour scene's one component a mosaic place
// has, or the colour scene's RGB (a colour format, or a mosaic the adapter converted).
enum class Content { Mono, Bayer, Colour };

// How a frame's bytes hold them.
enum class Layout {
    Byte,        // one byte a sample
    Word,        // 16-bit little-endian containers, the sample in the low bits, the bits above it zero
    PackedPair,  // GigE Vision's Mono10Packed and Mono12Packed: two samples in three bytes, bytes 0 and
                 // 2 their high 8 bits, byte 1 their low bits (the first sample's from bit 0, the
                 // second's from bit 4)
    Triplet,     // RGB8: red, green, blue, a byte each
    Planes,      // the adapter's colour image: a plane of red, then green, then blue, a byte a pixel
};

struct Format {
    const char* name;
    Content content;
    Layout layout;
    uint32_t depth;        // of a sample, in bits
    const char* cfa = "";  // Bayer: the colours at (0, 0), (1, 0), (0, 1), (1, 1), e.g. "RGGB"
};

struct Image {
    const uint8_t* bytes;
    size_t size;
    uint32_t width, height;
};

// The bytes a frame of this format and size takes (every row starts on a byte boundary).
size_t ImageBytes(const Format& format, uint32_t width, uint32_t height);

// "" when the image is the scene of frame number `frame` (only its value modulo 256 shows),
// every pixel of it; otherwise what differs first. A mosaic converted to planes is held to the
// scene's colour wherever the pixel and its eight neighbours lie in one bar or in the ramp
// without a wrap of its level, where any interpolation of neighbours gives the scene exactly;
// at the edges of the image and of the bars the conversion mixes colours, and nothing is checked.
std::string Mismatch(const Format& format, const Image& image, uint64_t frame);

// The same for a frame whose number is not known (a host sees none): "" and `frame` set to
// the number modulo 256 that the image is the scene of; otherwise what differs first from the
// scene of the number it comes closest to.
std::string MismatchOfAnyFrame(const Format& format, const Image& image, unsigned& frame);

}  // namespace scenecheck
