// scene.h - what a simulated camera's images show: a scene a person can judge at a glance and a
// test can predict, every pixel a function of (x, y, frame number) of the frame itself. Both
// simulated cameras draw it, the SDK simulator's and gvcam, so one decoder reads either.
//
// Mono formats: a diagonal ramp, level (x + y + frame) mod 256, scaled to the format's whole
// range. Colour formats: seven saturated bars across the upper three quarters (red, green, blue,
// cyan, magenta, yellow, white, bar b covering x from b·W/7), a grey ramp across the lower
// quarter, level (x + frame) mod 256, laid into the camera's Bayer order or packed as RGB, BGR
// or YUV 4:2:2. sim/README.md gives the exact rules.
//
// Formats are named by their PFNC codes, the numbers every camera standard reports; the scene
// knows them itself and depends on nothing else.
#pragma once

#include <cstdint>

namespace scene {

// The frame's pattern: byte i is (frame + i) mod 256, whatever the format.
inline uint8_t PatternByte(uint64_t frame, uint64_t i) { return static_cast<uint8_t>(frame + i); }
void FillPattern(uint8_t* bytes, uint64_t count, uint64_t frame);

struct Frame {
    uint32_t width = 0, height = 0, pixelFormat = 0;
    uint64_t number = 0;  // moves the ramps one step a frame
};

// The scene into the first `count` bytes of the image (rows start on a byte boundary). A format
// the scene does not know gets the pattern.
void Fill(uint8_t* bytes, uint64_t count, const Frame& frame);

// The scene's colour at a pixel, 8 bits a component, and the mono level.
struct Rgb {
    uint8_t r, g, b;
};
Rgb Colour(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint64_t frame);
inline uint8_t MonoLevel(uint32_t x, uint32_t y, uint64_t frame) { return static_cast<uint8_t>(x + y + frame); }

}  // namespace scene
