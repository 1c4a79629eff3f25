// The pixel formats the camera sends, and its picture in them: the scene the SDK simulator's
// cameras show too (scene/scene.h), so that a saved image shows at a glance whether lines or
// packets went astray, and a test predicts every pixel.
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

// Draws frame number `frame` of the scene, width x height, into `out` (resized). The scene is a
// function of the frame's own pixel places, whatever region of the sensor the frame is: pixel
// (0, 0) of a mono frame is always its number's level.
void DrawScene(const PixelFormat& format, uint32_t width, uint32_t height, uint64_t frame, std::vector<uint8_t>& out);

}  // namespace gvcam
