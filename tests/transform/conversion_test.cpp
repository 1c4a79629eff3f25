// conversion_test.cpp - every input layout against hand-worked expected RGB8, through the library's
// entry points.
#include "tests/transform/transform_test_support.h"

namespace transformtest {
namespace {

using Bytes = std::vector<uint8_t>;

struct Fixture {
    const char* name;
    uint32_t code;
    uint32_t width, height;
    Bytes pixels;
    Bytes rgb;
};

// Little-endian 16-bit containers.
Bytes Words(std::initializer_list<uint16_t> words) {
    Bytes bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

// Three grey pixels: R = G = B.
Bytes Grey(std::initializer_list<uint8_t> values) {
    Bytes rgb;
    for (uint8_t v : values) rgb.insert(rgb.end(), {v, v, v});
    return rgb;
}

class ConversionTest : public TransformTest {
protected:
    void ExpectFixtures(const std::vector<Fixture>& fixtures) {
        for (const Fixture& f : fixtures) {
            SCOPED_TRACE(f.name);
            const Converted converted = Convert(f.code, f.width, f.height, f.pixels);
            ASSERT_EQ(converted.describeStatus, KvxErrorSuccess);
            ASSERT_EQ(converted.status, KvxErrorSuccess);
            EXPECT_EQ(converted.rgb, f.rgb);
        }
    }
};

// Samples wider than 8 bits keep their high 8 bits (no rounding up); bits above a container's
// depth are ignored; the packed layouts end rows in a partly used byte.
TEST_F(ConversionTest, MonoFormatsBecomeGreyFromTheirHighEightBits) {
    ExpectFixtures({
        {"Mono8", 0x01080001, 2, 1, {0x10, 0xF0}, Grey({0x10, 0xF0})},
        {"Mono10", 0x01100003, 3, 1, Words({0x03FF, 0x0155, 0xFC07}), Grey({255, 0x55, 1})},
        {"Mono12", 0x01100005, 3, 1, Words({0x0FFF, 0x0ABC, 0xF01F}), Grey({255, 0xAB, 1})},
        {"Mono14", 0x01100025, 3, 1, Words({0x3FFF, 0x1234, 0xC07F}), Grey({255, 72, 1})},
        {"Mono16", 0x01100007, 3, 1, Words({0xFFFF, 0x1234, 0x00FF}), Grey({255, 0x12, 0})},
        // 0x3FF, 0x001, 0x2AA, 0x155, 0x200, bit by bit from the least significant on: 50 bits.
        {"Mono10p", 0x010A0046, 5, 1, {0xFF, 0x07, 0xA0, 0x6A, 0x55, 0x00, 0x02}, Grey({255, 0, 0xAA, 0x55, 0x80})},
        // 0xFFF, 0x123, 0xA5A: 36 bits.
        {"Mono12p", 0x010C0047, 3, 1, {0xFF, 0x3F, 0x12, 0x5A, 0x0A}, Grey({255, 0x12, 0xA5})},
        // 0xABC, 0x123 | 0xFFF: high bytes outside, low nibbles (first one low) in the middle.
        {"Mono12Packed", 0x010C0006, 3, 1, {0xAB, 0x3C, 0x12, 0xFF, 0x0F}, Grey({0xAB, 0x12, 0xFF})},
        // Two rows of a packed layout: each row starts on its own byte.
        {"Mono12p, two rows of one pixel", 0x010C0047, 1, 2, {0x00, 0x0F, 0xFF, 0x0A}, Grey({0xF0, 0xAF})},
    });
}

TEST_F(ConversionTest, RgbFamilyIsReorderedAndLosesItsAlpha) {
    ExpectFixtures({
        {"RGB8", 0x02180014, 2, 1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"BGR8", 0x02180015, 2, 1, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"RGBa8", 0x02200016, 2, 1, {1, 2, 3, 99, 4, 5, 6, 98}, {1, 2, 3, 4, 5, 6}},
        {"BGRa8", 0x02200017, 2, 1, {1, 2, 3, 99, 4, 5, 6, 98}, {3, 2, 1, 6, 5, 4}},
    });
}

// Full-range BT.601: grey stays grey; (Y 100, Cr 200) gives R 100 + 1.402 * 72 = 200.9 -> 201 and
// G 100 - 0.714136 * 72 = 48.6 -> 49; (Y 50, Cr 200) gives G -1.4, clamped to 0; (Y 60, Cb 20)
// gives G 60 + 0.344136 * 108 = 97.2 -> 97 and B 60 - 191.4, clamped; (Y 128, Cb 90, Cr 160) gives
// 172.9, 118.2, 60.7; the last two pairs reach both ends of every component.
TEST_F(ConversionTest, YCbCr422PairsShareTheirChroma) {
    const Bytes rgb = {100, 100, 100, 200, 200, 200, 201, 49,  100, 151, 0, 50,  60, 97,  0, 0,  37,  0,
                       173, 118, 61,  255, 240, 183, 255, 116, 255, 178, 0, 225, 0,  135, 0, 76, 255, 28};
    ExpectFixtures({
        {"YUV422_8 (Y0 U Y1 V)",
         0x02100032,
         4,
         3,
         {100, 128, 200, 128, 100, 128, 50, 200, 60, 20, 0, 128, 128, 90, 250, 160, 250, 255, 0, 255, 0, 0, 255, 0},
         rgb},
        {"YUV422_8_UYVY (U Y0 V Y1)",
         0x0210001F,
         4,
         3,
         {128, 100, 128, 200, 128, 100, 200, 50, 20, 60, 128, 0, 90, 128, 160, 250, 255, 250, 255, 0, 0, 0, 0, 255},
         rgb},
    });
}

// Worked pixels: (0, 0) is red; its green neighbours are 200 left and right (x = -1 mirrors to
// x = 1) and 90 above and below, (200 + 200 + 90 + 90 + 2) / 4 = 145; its blue is the pixel at
// (1, 1) four times over. (1, 1) is blue: green (90 + 120 + 200 + 40 + 2) / 4 = 113, red
// (10 + 30 + 250 + 70 + 2) / 4 = 90. (2, 3) is green on a blue row: blue (0 + 255 + 1) / 2 = 128,
// red 70 above and, mirrored, below.
TEST_F(ConversionTest, BayerRG8InterpolatesBilinearlyWithMirroredEdges) {
    const Bytes mosaic = {10, 200, 30, 180, 90, 50, 120, 60, 250, 40, 70, 20, 100, 0, 140, 255};
    const Bytes rgb = {
        10,  145, 50, 20,  200, 50, 30, 155, 55,  30, 180, 60,   //
        130, 90,  50, 90,  113, 50, 50, 120, 55,  50, 110, 60,   //
        250, 68,  25, 160, 40,  25, 70, 80,  91,  70, 20,  158,  //
        250, 100, 0,  160, 80,  0,  70, 140, 128, 70, 80,  255,  //
    };
    ExpectFixtures({{"BayerRG8 4 x 4", 0x01080009, 4, 4, mosaic, rgb}});
}

// A mosaic of one red, one green and one blue value comes out as that colour at every pixel,
// edges included: this pins which site carries which colour in every order, and the unpacking and
// the depth of every storage. The low bits are all set, so a rounding conversion would show.
TEST_F(ConversionTest, EveryBayerFormatPlacesItsColoursAndKeepsTheHighBits) {
    const uint32_t width = 6, height = 4;
    for (const Format& format : BayerFormats()) {
        SCOPED_TRACE(format.name);
        const unsigned shift = format.bits - 8;
        const uint16_t low = static_cast<uint16_t>((1u << shift) - 1);
        std::vector<uint16_t> samples;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const char site = SiteColour(format.mosaic, x, y);
                const uint16_t value = site == 'R' ? 0xC8 : site == 'G' ? 0x64 : 0x1E;
                samples.push_back(static_cast<uint16_t>(value << shift | low));
            }
        }
        Bytes rgb;
        for (uint32_t i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {0xC8, 0x64, 0x1E});
        ExpectFixtures({{format.name, format.code, width, height,
                         Pack(format.packing, format.bits, samples, width, height), rgb}});
    }
}

// Samples v << s with the half step 1 << (s - 1) below them make every mean at full depth come out
// as the 8-bit mean of v, rounding included. So each wider format must give exactly the bytes of
// its 8-bit counterpart of the same order, on a frame wide enough for the vector path.
TEST_F(ConversionTest, WiderBayerFormatsAgreeWithTheirEightBitMosaic) {
    const uint32_t width = 70, height = 5;
    const std::vector<Format> formats = BayerFormats();
    for (const Format& format : formats) {
        if (format.bits == 8) continue;
        SCOPED_TRACE(format.name);
        const Format* eightBit = nullptr;
        for (const Format& f : formats) {
            if (f.bits == 8 && std::string(f.mosaic) == format.mosaic) eightBit = &f;
        }
        ASSERT_NE(eightBit, nullptr);
        const std::vector<uint16_t> values = RandomSamples(size_t{width} * height, 8, format.code);
        std::vector<uint16_t> wide;
        const unsigned shift = format.bits - 8;
        for (uint16_t v : values) wide.push_back(static_cast<uint16_t>(v << shift | 1u << (shift - 1)));
        const Converted expected =
            Convert(eightBit->code, width, height, Pack(Packing::Byte, 8, values, width, height));
        const Converted converted =
            Convert(format.code, width, height, Pack(format.packing, format.bits, wide, width, height));
        ASSERT_EQ(converted.status, KvxErrorSuccess);
        EXPECT_EQ(converted.rgb, expected.rgb);
    }
}

}  // namespace
}  // namespace transformtest
