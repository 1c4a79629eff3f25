// image_geometry.h - the size of an image in bytes, and whether its format can have that size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/kvx_api.h"
#include "sdk/kvx_image_transform.h"
#include "transform/pixel_formats.h"

namespace kvxtransform {

struct ImageGeometry {
    const PixelFormat* format = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t rowBytes = 0;  // rows follow one another with no gap
    size_t bytes = 0;
};

// KvxErrorNotSupported for a format the library does not read; KvxErrorInvalidValue for a size the
// format cannot have (no pixels, a Bayer mosaic narrower or lower than 2, an odd 4:2:2 width) or
// that does not fit into memory.
KvxError_t MeasureImage(uint32_t pixelFormat, uint32_t width, uint32_t height, ImageGeometry& geometry);

// The description KvxSetImageInfoFromPixelFormat writes; `info` stays as it was on a refusal.
KvxError_t DescribeImage(uint32_t pixelFormat, uint32_t width, uint32_t height, KvxImageInfo& info);

}  // namespace kvxtransform
