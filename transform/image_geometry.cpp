// image_geometry.cpp - sizes, limits and the image description.
#include "transform/image_geometry.h"

#include <cstdint>

namespace kvxtransform {
namespace {

bool SizeFitsFormat(Layout layout, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return false;
    // Every pixel of a mosaic takes its missing colours from both neighbouring rows and columns.
    if (IsBayer(layout)) return width >= 2 && height >= 2;
    if (layout == Layout::Yuyv || layout == Layout::Uyvy) return width % 2 == 0;
    return true;
}

uint32_t ComponentCount(Layout layout) {
    switch (layout) {
        case Layout::Rgb:
        case Layout::Bgr: return 3;
        case Layout::Rgba:
        case Layout::Bgra: return 4;
        case Layout::Yuyv:
        case Layout::Uyvy: return 2;
        default: return 1;
    }
}

}  // namespace

KvxError_t MeasureImage(uint32_t pixelFormat, uint32_t width, uint32_t height, ImageGeometry& geometry) {
    const PixelFormat* format = FindPixelFormat(pixelFormat);
    if (format == nullptr) return KvxErrorNotSupported;
    if (!SizeFitsFormat(format->layout, width, height)) return KvxErrorInvalidValue;
    const uint64_t rowBytes = (uint64_t{width} * BitsPerPixel(pixelFormat) + 7) / 8;
    // The row stride is a 32-bit field of the description; the whole image must be addressable.
    if (rowBytes > UINT32_MAX || height > PTRDIFF_MAX / rowBytes) return KvxErrorInvalidValue;
    geometry.format = format;
    geometry.width = width;
    geometry.height = height;
    geometry.rowBytes = static_cast<size_t>(rowBytes);
    geometry.bytes = static_cast<size_t>(rowBytes * height);
    return KvxErrorSuccess;
}

KvxError_t DescribeImage(uint32_t pixelFormat, uint32_t width, uint32_t height, KvxImageInfo& info) {
    ImageGeometry geometry;
    const KvxError_t status = MeasureImage(pixelFormat, width, height, geometry);
    if (status != KvxErrorSuccess) return status;
    const uint32_t bits = BitsPerPixel(pixelFormat);
    info.width = width;
    info.height = height;
    info.pixelFormat = pixelFormat;
    info.bitsPerPixel = bits;
    info.rowStride = static_cast<uint32_t>(geometry.rowBytes);
    info.componentCount = ComponentCount(geometry.format->layout);
    info.bytesPerPixel = (bits + 7) / 8;
    return KvxErrorSuccess;
}

}  // namespace kvxtransform
