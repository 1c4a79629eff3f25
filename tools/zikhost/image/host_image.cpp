// host_image.cpp - the host's image types, from the adapter's buffer to PNG pixels.
#include "tools/zikhost/image/host_image.h"

#include "host/image_attributes.h"

namespace zikhost {

namespace {

struct ImageType {
    uint32_t code;
    const char* name;
    int significantBits;  // of one grey sample; 0 for the colour planes
};

constexpr ImageType kImageTypes[] = {
    {kHostImageMono8, "Mono8", 8},          {kHostImageMono10, "Mono10", 10},
    {kHostImageMono12, "Mono12", 12},       {kHostImageMono14, "Mono14", 14},
    {kHostImageMono16, "Mono16", 16},       {kHostImageMono12Packed, "Mono12Packed", 12},
    {kHostImageRgbPlanes, "RGB planes", 0},
};

const ImageType* Find(uint32_t code) {
    for (const ImageType& type : kImageTypes)
        if (type.code == code) return &type;
    return nullptr;
}

// A sample of `bits` significant bits spread over 16 bits by repeating its top bits below it,
// so that black stays 0 and the brightest value becomes 65535.
uint16_t Widened(uint32_t sample, int bits) {
    sample &= (1u << bits) - 1u;
    if (bits == 16) return static_cast<uint16_t>(sample);
    return static_cast<uint16_t>((sample << (16 - bits)) | (sample >> (2 * bits - 16)));
}

void Put16(std::vector<unsigned char>& bytes, size_t index, uint16_t sample) {
    bytes[2 * index] = static_cast<unsigned char>(sample >> 8);
    bytes[2 * index + 1] = static_cast<unsigned char>(sample & 0xFF);
}

// Two pixels in three bytes: the high eight bits of each in bytes 0 and 2, their low four bits
// in the low and high nibble of byte 1.
uint32_t PackedSample(const unsigned char* image, size_t index) {
    const unsigned char* pair = image + (index / 2) * 3;
    if (index % 2 == 0) return (uint32_t{pair[0]} << 4) | (pair[1] & 0x0Fu);
    return (uint32_t{pair[2]} << 4) | (pair[1] >> 4);
}

}  // namespace

size_t HostImageBytes(uint32_t imageType, uint32_t width, uint32_t height) {
    const size_t pixels = size_t{width} * height;
    const ImageType* type = Find(imageType);
    if (!type) return 0;
    if (type->code == kHostImageRgbPlanes) return 3 * pixels;
    if (type->code == kHostImageMono12Packed) return (pixels * 3 + 1) / 2;
    return type->significantBits == 8 ? pixels : 2 * pixels;
}

std::string HostImageTypeName(uint32_t imageType) {
    const ImageType* type = Find(imageType);
    return type ? type->name : "unknown image type " + std::to_string(imageType);
}

PngPixels ToPngPixels(uint32_t imageType, uint32_t width, uint32_t height, const unsigned char* image) {
    const ImageType* type = Find(imageType);
    PngPixels png;
    png.width = width;
    png.height = height;
    if (!type) return png;
    const size_t pixels = size_t{width} * height;

    if (type->code == kHostImageRgbPlanes) {
        png.channels = 3;
        png.bytes.resize(3 * pixels);
        for (size_t i = 0; i < pixels; ++i)
            for (size_t plane = 0; plane < 3; ++plane) png.bytes[3 * i + plane] = image[plane * pixels + i];
        return png;
    }
    if (type->significantBits == 8) {
        png.bytes.assign(image, image + pixels);
        return png;
    }
    png.bitDepth = 16;
    png.bytes.resize(2 * pixels);
    for (size_t i = 0; i < pixels; ++i) {
        // Unpacked samples are 16-bit little-endian words, as the camera sends them.
        const uint32_t sample = type->code == kHostImageMono12Packed
                                    ? PackedSample(image, i)
                                    : uint32_t{image[2 * i]} | (uint32_t{image[2 * i + 1]} << 8);
        Put16(png.bytes, i, Widened(sample, type->significantBits));
    }
    return png;
}

}  // namespace zikhost
