// frames.h - the frame every figure is measured on: 2448 x 2048 pixels, random contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

constexpr uint32_t kFrameWidth = 2448;
constexpr uint32_t kFrameHeight = 2048;
constexpr size_t kFramePixels = size_t{kFrameWidth} * kFrameHeight;

inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i + 4 <= count; i += 4) {
        const uint32_t r = random();
        for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(r >> 8 * k);
    }
    return bytes;
}

}  // namespace bench
