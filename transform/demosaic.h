// demosaic.h - bilinear interpolation of a Bayer mosaic into RGB8.
//
// Every pixel keeps its own sample and takes each missing colour as the mean of its nearest
// neighbours of that colour: the two beside it in the row or in the column, or four (the cross for
// green, the diagonals for the opposite colour); means are rounded half up. At the edges the
// mosaic is mirrored about the edge pixel (the neighbour at x = -1 is the one at x = 1), which keeps
// the colour pattern, so every pixel follows the same rule. Samples of more than 8 bits are
// interpolated at full depth, then their high 8 bits are kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/pixel_formats.h"

namespace kvxtransform {

// The 8-bit mosaic has a vector path; the chosen one is taken when the processor has it. Both give
// the same bytes.
enum class VectorPath { Portable, Avx2 };
bool VectorPathAvailable(VectorPath path);
VectorPath FastestVectorPath();

// `order` is one of the Bayer layouts; `image` has `height` rows of `rowBytes` bytes each, `rgb`
// width x height x 3 bytes. The mosaic is at least 2 x 2.
void DemosaicBayer8(Layout order, const uint8_t* image, size_t rowBytes, uint32_t width, uint32_t height, uint8_t* rgb,
                    VectorPath path);

// Any Bayer format, each row unpacked before it is used.
void DemosaicBayer(const PixelFormat& format, const uint8_t* image, size_t rowBytes, uint32_t width, uint32_t height,
                   uint8_t* rgb);

}  // namespace kvxtransform
