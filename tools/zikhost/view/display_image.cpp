// display_image.cpp - 8-bit pixels for the screen and their histogram.
#include "tools/zikhost/view/display_image.h"

namespace zikhost {

PngPixels ToDisplayPixels(PngPixels pixels) {
    if (pixels.bitDepth == 8) return pixels;
    // Most significant byte first, so the upper 8 bits are every other byte from the first.
    const size_t samples = pixels.bytes.size() / 2;
    for (size_t i = 0; i < samples; ++i) pixels.bytes[i] = pixels.bytes[2 * i];
    pixels.bytes.resize(samples);
    pixels.bitDepth = 8;
    return pixels;
}

Histogram HistogramOf(const PngPixels& display) {
    const size_t channels = static_cast<size_t>(display.channels);
    Histogram histogram(channels);
    for (auto& bins : histogram) bins.fill(0);
    const unsigned char* sample = display.bytes.data();
    const size_t pixels = display.bytes.size() / channels;
    for (size_t i = 0; i < pixels; ++i)
        for (size_t c = 0; c < channels; ++c) ++histogram[c][*sample++];
    return histogram;
}

}  // namespace zikhost
