// png_pattern.cpp - a grabbed PNG file held to the fake camera's ramp.
#include "tests/aravis/png_pattern.h"

#include <cstdio>
#include <vector>

#include "tests/aravis/fake_camera_support.h"
#include "tests/harness/host_harness.h"
#include "tests/zikhost/png_reader.h"

namespace fakecam {

std::string PngPatternMismatch(const std::string& folder, int number, int width, int height) {
    char name[32];
    std::snprintf(name, sizeof name, "channel0-%04d.png", number);
    const zikhost_test::DecodedPng png = zikhost_test::ReadPng(harness::JoinPath(folder, name));
    const std::string file(name);
    if (!png.ok) return file + ": unreadable";
    if (png.width != width || png.height != height || png.channels != 1 || png.bitDepth != 8)
        return file + ": " + std::to_string(png.width) + " x " + std::to_string(png.height) + ", " +
               std::to_string(png.channels) + " channel(s) of " + std::to_string(png.bitDepth) + " bits";
    // Pixel (0,0) holds the frame ID modulo 255; the rest of the ramp follows from it.
    const std::vector<uint8_t> pixels(png.samples.begin(), png.samples.end());
    const std::string mismatch = PatternMismatch(pixels.data(), width, height, pixels[0]);
    return mismatch.empty() ? "" : file + ": " + mismatch;
}

}  // namespace fakecam
