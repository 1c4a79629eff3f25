// demosaic_rows.h - one output row of the bilinear demosaic, the portable way and the vector way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvxtransform {

// The colours of one mosaic row: green on the even or the odd columns, red or blue on the others.
// The rows above and below have the opposite of both.
struct RowColours {
    bool greenFirst;  // green on the even columns
    bool red;         // the row's other colour is red
};

// Pixels begin .. end - 1 of one row; `up` and `down` are the neighbouring rows (mirrored at the
// edges). Each colour is computed at full depth and shifted right by `shift` into 8 bits.
template <typename Sample>
void DemosaicRowPortable(const Sample* up, const Sample* row, const Sample* down, uint32_t width, RowColours colours,
                         unsigned shift, uint32_t begin, uint32_t end, uint8_t* rgb) {
    for (uint32_t x = begin; x < end; ++x) {
        const uint32_t left = x == 0 ? 1 : x - 1;
        const uint32_t right = x + 1 == width ? width - 2 : x + 1;
        uint32_t rowColour, green, otherColour;
        if ((x % 2 == 0) == colours.greenFirst) {
            green = row[x];
            rowColour = (row[left] + row[right] + 1u) >> 1;
            otherColour = (up[x] + down[x] + 1u) >> 1;
        } else {
            rowColour = row[x];
            green = (row[left] + row[right] + up[x] + down[x] + 2u) >> 2;
            otherColour = (up[left] + up[right] + down[left] + down[right] + 2u) >> 2;
        }
        uint8_t* pixel = rgb + 3 * size_t{x};
        pixel[0] = static_cast<uint8_t>((colours.red ? rowColour : otherColour) >> shift);
        pixel[1] = static_cast<uint8_t>(green >> shift);
        pixel[2] = static_cast<uint8_t>((colours.red ? otherColour : rowColour) >> shift);
    }
}

// The AVX2 path for 8-bit samples: pixels 2 .. n - 1 of the row in chunks of 32, for as many
// chunks as fit with their right neighbours; returns n. Only called when the processor has AVX2.
uint32_t DemosaicRowAvx2(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint32_t width, RowColours colours,
                         uint8_t* rgb);
bool Avx2PathBuilt();

}  // namespace kvxtransform
