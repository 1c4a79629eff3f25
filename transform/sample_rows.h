// sample_rows.h - samples of more than 8 bits, unpacked one row at a time.
#pragma once

#include <cstdint>

#include "transform/pixel_formats.h"

namespace kvxtransform {

// Writes the `width` samples of one stored row as 16-bit values of `format.bits` bits.
void DecodeRow(const PixelFormat& format, const uint8_t* row, uint32_t width, uint16_t* samples);

}  // namespace kvxtransform
