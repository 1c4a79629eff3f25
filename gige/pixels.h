// The pixel formats the camera sends and the picture it sends in them: a ramp over the upper
// half that moves one step a frame, and eight bars of falling brightness below it, so that a
// saved image shows at a glance whether lines or packets went astray.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gvcam {

struct PixelFormat {
    const char* name;
    uint32_t code;  // PFNC
    uint32_t bits_per_pixel;
};

// Every format the camera offers, Mono8 first.
const std::vector<PixelFormat>& PixelFormats();
const PixelFormat* FindPixelFormat(const std::string& name);
const PixelFormat* FindPixelFormat(uint32_t code);

// Bytes of one image of this format and size.
size_t ImageBytes(const PixelFormat& format, uint32_t width, uint32_t height);

// Draws frame number `frame` of the scene at this region of the sensor into `out` (resized).
void DrawScene(const PixelFormat& format, uint32_t width, uint32_t height, uint32_t offset_x, uint32_t offset_y,
               uint64_t frame, std::vector<uint8_t>& out);

}  // namespace gvcam
