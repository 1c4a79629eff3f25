// demosaic.cpp - the whole image: rows, mirrored edges, and the choice of path.
#include "transform/demosaic.h"

#include <vector>

#include "platform/cpu_features.h"
#include "transform/demosaic_rows.h"
#include "transform/sample_rows.h"

namespace kvxtransform {
namespace {

// The switch describes even rows and odd rows flip both flags, since the mosaic repeats every two
// rows. For BayerRG, row 0 is {false, true}, red on even columns and green on odd ones; row 1
// becomes {true, false}, green on even columns and blue on odd ones.
RowColours ColoursOfRow(Layout order, uint32_t y) {
    RowColours first{};
    switch (order) {
        case Layout::BayerRG: first = {false, true}; break;
        case Layout::BayerGR: first = {true, true}; break;
        case Layout::BayerGB: first = {true, false}; break;
        default: first = {false, false}; break;  // BayerBG
    }
    if (y % 2 == 0) return first;
    return {!first.greenFirst, !first.red};
}

// Mirrored about the edge rows, as the columns are.
uint32_t RowAbove(uint32_t y) { return y == 0 ? 1 : y - 1; }
// The last row takes height - 2, so a height of 1 would wrap around; the 2 x 2 minimum rules that
// out.
uint32_t RowBelow(uint32_t y, uint32_t height) { return y + 1 == height ? height - 2 : y + 1; }

}  // namespace

bool VectorPathAvailable(VectorPath path) {
    return path == VectorPath::Portable || (Avx2PathBuilt() && platform::CpuHasAvx2());
}

// The processor is asked once, on the first call; later calls reuse the stored answer.
VectorPath FastestVectorPath() {
    static const VectorPath fastest = VectorPathAvailable(VectorPath::Avx2) ? VectorPath::Avx2 : VectorPath::Portable;
    return fastest;
}

void DemosaicBayer8(Layout order, const uint8_t* image, size_t rowBytes, uint32_t width, uint32_t height, uint8_t* rgb,
                    VectorPath path) {
    // Asking for Avx2 is only a wish: without it in the build or the processor, the whole image
    // takes the portable path.
    const bool vector = path == VectorPath::Avx2 && VectorPathAvailable(VectorPath::Avx2);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* up = image + RowAbove(y) * rowBytes;
        const uint8_t* row = image + y * rowBytes;
        const uint8_t* down = image + RowBelow(y, height) * rowBytes;
        uint8_t* out = rgb + size_t{y} * width * 3;
        const RowColours colours = ColoursOfRow(order, y);
        // The vector chunks need a left neighbour pair, so the first two pixels are always portable.
        uint32_t x = width < 2 ? width : 2;
        DemosaicRowPortable(up, row, down, width, colours, 0, 0, x, out);
        // Returns the first column it did not write. At width 100 the chunks start at 2, 34 and
        // 66, x becomes 98 and the portable call below finishes columns 98 and 99; at width 35 no
        // chunk fits and x stays 2.
        if (vector) x = DemosaicRowAvx2(up, row, down, width, colours, out);
        DemosaicRowPortable(up, row, down, width, colours, 0, x, width, out);
    }
}

void DemosaicBayer(const PixelFormat& format, const uint8_t* image, size_t rowBytes, uint32_t width, uint32_t height,
                   uint8_t* rgb) {
    if (format.storage == Storage::Byte) {
        DemosaicBayer8(format.layout, image, rowBytes, width, height, rgb, FastestVectorPath());
        return;
    }
    // Three unpacked rows at a time; rows y - 1, y and y + 1 never share a slot.
    std::vector<uint16_t> slots(size_t{width} * 3);
    // UINT32_MAX marks an empty slot; no row has that number because y stays below height.
    uint32_t held[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
    auto unpacked = [&](uint32_t y) -> const uint16_t* {
        uint16_t* slot = slots.data() + size_t{y % 3} * width;
        // Going down the image, each row is decoded once: row 3 replaces row 0 in slot 0 when y is
        // 2, after row 0's last use. The mirrored rows at both edges are neighbours that are held
        // or needed anyway.
        if (held[y % 3] != y) {
            DecodeRow(format, image + y * rowBytes, width, slot);
            held[y % 3] = y;
        }
        return slot;
    };
    // Byte storage has returned above, so bits is at least 10 here and the subtraction cannot
    // wrap. A 10-bit mean of 1023 shifted by 2 gives 255.
    const unsigned shift = format.bits - 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint16_t* up = unpacked(RowAbove(y));
        const uint16_t* row = unpacked(y);
        const uint16_t* down = unpacked(RowBelow(y, height));
        DemosaicRowPortable(up, row, down, width, ColoursOfRow(format.layout, y), shift, 0, width,
                            rgb + size_t{y} * width * 3);
    }
}

}  // namespace kvxtransform
