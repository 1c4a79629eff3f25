// sample_rows.cpp - the 16-bit container and the three packed layouts.
#include "transform/sample_rows.h"

#include <cstddef>

namespace kvxtransform {
namespace {

void DecodeWords(const uint8_t* row, uint32_t width, uint16_t mask, uint16_t* samples) {
    for (size_t i = 0; i < width; ++i) {
        samples[i] = static_cast<uint16_t>((row[2 * i] | row[2 * i + 1] << 8) & mask);
    }
}

// Samples follow one another bit by bit, each starting with its least significant bit. A 10-bit
// sample starts at bit 0, 2, 4 or 6 of a byte and a 12-bit one at bit 0 or 4, so each lies within
// two bytes, both inside the row.
void DecodeLsbFirst(const uint8_t* row, uint32_t width, unsigned bits, uint16_t* samples) {
    const unsigned mask = (1u << bits) - 1;
    for (uint32_t i = 0; i < width; ++i) {
        const uint64_t bit = uint64_t{i} * bits;
        const uint8_t* pair = row + bit / 8;
        samples[i] = static_cast<uint16_t>(((pair[0] | pair[1] << 8) >> (bit % 8)) & mask);
    }
}

// Two 12-bit samples in three bytes: byte 0 holds the first sample's high 8 bits, byte 2 the
// second's, byte 1 their low nibbles (the first's in bits 0 to 3).
void DecodeGev12Packed(const uint8_t* row, uint32_t width, uint16_t* samples) {
    for (size_t i = 0; i < width; ++i) {
        const uint8_t* trio = row + 3 * (i / 2);
        samples[i] = i % 2 == 0 ? static_cast<uint16_t>(trio[0] << 4 | (trio[1] & 0x0F))
                                : static_cast<uint16_t>(trio[2] << 4 | trio[1] >> 4);
    }
}

}  // namespace

void DecodeRow(const PixelFormat& format, const uint8_t* row, uint32_t width, uint16_t* samples) {
    switch (format.storage) {
        case Storage::Byte:
            for (uint32_t i = 0; i < width; ++i) samples[i] = row[i];
            break;
        case Storage::Word: DecodeWords(row, width, static_cast<uint16_t>((1u << format.bits) - 1), samples); break;
        case Storage::Lsb10p: DecodeLsbFirst(row, width, 10, samples); break;
        case Storage::Lsb12p: DecodeLsbFirst(row, width, 12, samples); break;
        case Storage::Gev12Packed: DecodeGev12Packed(row, width, samples); break;
    }
}

}  // namespace kvxtransform
