// host_image_type.h - which pixel formats reach the host as they are, and under which type code.
#pragma once

#include <cstdint>

#include "host/image_attributes.h"
#include "sdk/kvx_pixel_format.h"

namespace adapter {

struct MonoFormat {
    uint32_t pixelFormat;
    uint32_t imageType;
};

// The six mono formats a host takes unconverted. Every other format is converted to RGB8 and
// handed over as three planes (kHostImageRgbPlanes).
constexpr MonoFormat kMonoFormats[] = {
    {KvxPixelFormatMono8, kHostImageMono8},
    {KvxPixelFormatMono10, kHostImageMono10},
    {KvxPixelFormatMono12Packed, kHostImageMono12Packed},
    {KvxPixelFormatMono12, kHostImageMono12},
    {KvxPixelFormatMono14, kHostImageMono14},
    {KvxPixelFormatMono16, kHostImageMono16},
};

inline bool IsMonoFormat(uint32_t pixelFormat) {
    for (const MonoFormat& format : kMonoFormats)
        if (format.pixelFormat == pixelFormat) return true;
    return false;
}

inline uint32_t HostImageType(uint32_t pixelFormat) {
    for (const MonoFormat& format : kMonoFormats)
        if (format.pixelFormat == pixelFormat) return format.imageType;
    return kHostImageRgbPlanes;
}

}  // namespace adapter
