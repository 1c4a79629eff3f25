// conversions.h - every format the library reads, converted into RGB8.
//
// Mono samples become grey (R = G = B); samples of more than 8 bits keep their high 8 bits. Alpha
// is dropped. YCbCr is full range with the BT.601 coefficients (R = Y + 1.402 (Cr - 128),
// G = Y - 0.344136 (Cb - 128) - 0.714136 (Cr - 128), B = Y + 1.772 (Cb - 128)), rounded and
// clamped; both pixels of a pair take the pair's chroma. Bayer mosaics: demosaic.h.
#pragma once

#include <cstdint>

#include "transform/image_geometry.h"

namespace kvxtransform {

// `pixels` holds source.bytes, `rgb` width x height x 3 bytes, rows without gaps.
void ConvertToRgb8(const ImageGeometry& source, const uint8_t* pixels, uint8_t* rgb);

}  // namespace kvxtransform
