// conversions.cpp - mono, RGB-family and YCbCr 4:2:2 rows; mosaics go to the demosaic.
#include "transform/conversions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "transform/demosaic.h"
#include "transform/sample_rows.h"

namespace kvxtransform {
namespace {

void WriteGrey(const uint8_t* grey, uint32_t width, uint8_t* rgb) {
    for (size_t x = 0; x < width; ++x) rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = grey[x];
}

void ConvertMono(const ImageGeometry& source, const uint8_t* pixels, uint8_t* rgb) {
    const size_t rgbRow = size_t{source.width} * 3;
    // Byte samples are grey values already and need no decoding or row buffers.
    if (source.format->storage == Storage::Byte) {
        for (uint32_t y = 0; y < source.height; ++y) {
            WriteGrey(pixels + y * source.rowBytes, source.width, rgb + y * rgbRow);
        }
        return;
    }
    std::vector<uint16_t> samples(source.width);
    std::vector<uint8_t> grey(source.width);
    // Keeps the top eight bits: 12-bit samples shift by 4, so 4095 becomes 255 and 15 becomes 0.
    // Needs a format of at least 8 bits, as the unsigned difference would wrap below that.
    const unsigned shift = source.format->bits - 8;
    for (uint32_t y = 0; y < source.height; ++y) {
        DecodeRow(*source.format, pixels + y * source.rowBytes, source.width, samples.data());
        for (uint32_t x = 0; x < source.width; ++x) grey[x] = static_cast<uint8_t>(samples[x] >> shift);
        WriteGrey(grey.data(), source.width, rgb + y * rgbRow);
    }
}

// Components at `red`, `green` and `blue` of every `step` bytes.
void PickComponents(const uint8_t* pixels, size_t count, unsigned step, unsigned red, unsigned green, unsigned blue,
                    uint8_t* rgb) {
    for (size_t i = 0; i < count; ++i, pixels += step, rgb += 3) {
        rgb[0] = pixels[red];
        rgb[1] = pixels[green];
        rgb[2] = pixels[blue];
    }
}

// Limits before narrowing; a plain cast would turn 268 into 12.
uint8_t Clamp(int value) { return static_cast<uint8_t>(std::min(255, std::max(0, value))); }

// round(x / 65536) for the fixed-point sums below, also where they are negative: offset to make the
// shift one of a non-negative number.
int RoundedFixed(int value) { return static_cast<int>(static_cast<uint32_t>(value + (1 << 24) + 32768) >> 16) - 256; }

// Takes cb and cr already centred on zero. The factors are scaled by 65536, as luma is. For y 128
// and cr 100 red is 128 + 140.2, rounded to 268 and clamped to 255. The lowest sum, blue at y 0
// and cb -128, is -14864640, which the offset of 1 << 24 in RoundedFixed still lifts above zero.
void WriteYCbCr(int y, int cb, int cr, uint8_t* rgb) {
    const int luma = y * 65536;
    rgb[0] = Clamp(RoundedFixed(luma + 91881 * cr));
    rgb[1] = Clamp(RoundedFixed(luma - 22554 * cb - 46802 * cr));
    rgb[2] = Clamp(RoundedFixed(luma + 116130 * cb));
}

// Four bytes per pair of pixels: the offsets of Y0, Cb, Y1, Cr.
void ConvertYCbCr422(const uint8_t* pixels, size_t pairs, const unsigned (&at)[4], uint8_t* rgb) {
    for (size_t i = 0; i < pairs; ++i, pixels += 4, rgb += 6) {
        // Both pixels of a pair share one Cb and one Cr, stored around 128.
        const int cb = pixels[at[1]] - 128;
        const int cr = pixels[at[3]] - 128;
        WriteYCbCr(pixels[at[0]], cb, cr, rgb);
        WriteYCbCr(pixels[at[2]], cb, cr, rgb + 3);
    }
}

}  // namespace

// `rgb` must hold width * height * 3 bytes; its rows follow each other without padding.
void ConvertToRgb8(const ImageGeometry& source, const uint8_t* pixels, uint8_t* rgb) {
    const size_t count = size_t{source.width} * source.height;
    // In the order Y0, Cb, Y1, Cr: UYVY stores Cb first, so its Y0 is at byte 1 and its Cb at byte
    // 0.
    static const unsigned kYuyv[4] = {0, 1, 2, 3};
    static const unsigned kUyvy[4] = {1, 0, 3, 2};
    switch (source.format->layout) {
        case Layout::Mono: ConvertMono(source, pixels, rgb); break;
        case Layout::BayerRG:
        case Layout::BayerGR:
        case Layout::BayerGB:
        case Layout::BayerBG:
            DemosaicBayer(*source.format, pixels, source.rowBytes, source.width, source.height, rgb);
            break;
        // This layout and those below are read as one run of pixels without regard to rowBytes, so
        // their rows must be contiguous.
        case Layout::Rgb: std::memcpy(rgb, pixels, count * 3); break;
        case Layout::Bgr: PickComponents(pixels, count, 3, 2, 1, 0, rgb); break;
        // A step of 4 passes over the fourth byte, so alpha is dropped.
        case Layout::Rgba: PickComponents(pixels, count, 4, 0, 1, 2, rgb); break;
        case Layout::Bgra: PickComponents(pixels, count, 4, 2, 1, 0, rgb); break;
        case Layout::Yuyv: ConvertYCbCr422(pixels, count / 2, kYuyv, rgb); break;
        case Layout::Uyvy: ConvertYCbCr422(pixels, count / 2, kUyvy, rgb); break;
    }
}

}  // namespace kvxtransform
