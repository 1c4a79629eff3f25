// The scene as the library draws it, without a camera around it: the two-in-three-bytes layouts
// of GigE Vision worked by hand, and the scene's own format codes held against the SDK's, since
// the scene names its formats by number and a mistyped one would fall back to the pattern.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scene/scene.h"
#include "sdk/kvx_pixel_format.h"

namespace {

std::vector<uint8_t> Draw(uint32_t pixelFormat, uint32_t width, uint32_t height, uint64_t frame, size_t bytes) {
    std::vector<uint8_t> image(bytes, 0xAA);
    scene::Fill(image.data(), image.size(), scene::Frame{width, height, pixelFormat, frame});
    return image;
}

// Three pixels a row, so a row ends in half a pair and the next starts on a byte of its own;
// frame 254 puts the levels 254, 255, 0 into row 0 and 255, 0, 1 into row 1. Scaled: 254 is
// 1019 (0x3FB) at 10 bits and 4079 (0xFEF) at 12; 255 the largest sample; 1 is 4 and 16.
TEST(Scene, PairPackedRowsHoldTheHighBitsApartAndTheLowBitsTogether) {
    struct Case {
        const char* format;
        uint32_t code;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"Mono10Packed", 0x010C0004, {0xFE, 0x33, 0xFF, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x01, 0x00}},
        {"Mono12Packed", KvxPixelFormatMono12Packed, {0xFE, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x0F, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Draw(c.code, 3, 2, 254, 10), c.bytes) << c.format;
    }
}

TEST(Scene, EveryFormatOfTheSdkItDrawsIsTheSceneAndAnyOtherThePattern) {
    constexpr uint32_t kWidth = 8, kHeight = 4;
    struct Case {
        const char* format;
        uint32_t code;
        bool scene;
    };
    // clang-format off
#define SCENE_BAYER_CASES(order)                                                              \
    {"Bayer" #order "8", KvxPixelFormatBayer##order##8, true},                                \
    {"Bayer" #order "10", KvxPixelFormatBayer##order##10, true},                              \
    {"Bayer" #order "12", KvxPixelFormatBayer##order##12, true},                              \
    {"Bayer" #order "16", KvxPixelFormatBayer##order##16, true},                              \
    {"Bayer" #order "10p", KvxPixelFormatBayer##order##10p, true},                            \
    {"Bayer" #order "12p", KvxPixelFormatBayer##order##12p, true},                            \
    {"Bayer" #order "12Packed", KvxPixelFormatBayer##order##12Packed, true},
    const Case cases[] = {
        {"Mono8", KvxPixelFormatMono8, true},        {"Mono10", KvxPixelFormatMono10, true},
        {"Mono12", KvxPixelFormatMono12, true},      {"Mono14", KvxPixelFormatMono14, true},
        {"Mono16", KvxPixelFormatMono16, true},      {"Mono10p", KvxPixelFormatMono10p, true},
        {"Mono12p", KvxPixelFormatMono12p, true},    {"Mono12Packed", KvxPixelFormatMono12Packed, true},
        SCENE_BAYER_CASES(RG) SCENE_BAYER_CASES(GR) SCENE_BAYER_CASES(GB) SCENE_BAYER_CASES(BG)
        {"RGB8", KvxPixelFormatRgb8, true},          {"BGR8", KvxPixelFormatBgr8, true},
        {"RGBa8", KvxPixelFormatArgb8, true},        {"BGRa8", KvxPixelFormatBgra8, true},
        {"YUV422_8", KvxPixelFormatYuv422_8, true},  {"YCbCr422_8", KvxPixelFormatYCbCr422_8, true},
        {"YUV422_8_UYVY", KvxPixelFormatYuv422, true}, {"YCbCr422_8_CbYCrY", KvxPixelFormatYCbCr422_8_CbYCrY, true},
        {"RGB10", KvxPixelFormatRgb10, false},       {"YCbCr411_8", KvxPixelFormatYCbCr411_8, false},
        {"Mono8s", 0x01080002, false},
    };
#undef SCENE_BAYER_CASES
    // clang-format on
    for (const Case& c : cases) {
        const size_t bytes = (size_t{kWidth} * KvxPixelFormatBits(c.code) + 7) / 8 * kHeight;
        std::vector<uint8_t> pattern(bytes);
        scene::FillPattern(pattern.data(), pattern.size(), 3);
        EXPECT_EQ(Draw(c.code, kWidth, kHeight, 3, bytes) != pattern, c.scene) << c.format;
    }
}

}  // namespace
