// transform_test_support.h - the transform library loaded by path, images packed the way each
// pixel format stores them, and conversions with a guard behind the destination.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/sim/sim_test_support.h"

namespace transformtest {

// How a format stores its samples, as the pixel format naming convention defines it.
enum class Packing { Byte, Word, LsbFirst, Gev12Packed };

struct Format {
    const char* name;
    uint32_t code;
    Packing packing;
    unsigned bits;
    const char* mosaic;  // "RG", "GR", "GB", "BG" (the first two pixels), "" when not a Bayer format
};

// Every Bayer format the library reads.
inline std::vector<Format> BayerFormats() {
    return {
        {"BayerRG8", 0x01080009, Packing::Byte, 8, "RG"},
        {"BayerGR8", 0x01080008, Packing::Byte, 8, "GR"},
        {"BayerGB8", 0x0108000A, Packing::Byte, 8, "GB"},
        {"BayerBG8", 0x0108000B, Packing::Byte, 8, "BG"},
        {"BayerRG10", 0x0110000D, Packing::Word, 10, "RG"},
        {"BayerGR10", 0x0110000C, Packing::Word, 10, "GR"},
        {"BayerGB10", 0x0110000E, Packing::Word, 10, "GB"},
        {"BayerBG10", 0x0110000F, Packing::Word, 10, "BG"},
        {"BayerRG12", 0x01100011, Packing::Word, 12, "RG"},
        {"BayerGR12", 0x01100010, Packing::Word, 12, "GR"},
        {"BayerGB12", 0x01100012, Packing::Word, 12, "GB"},
        {"BayerBG12", 0x01100013, Packing::Word, 12, "BG"},
        {"BayerRG16", 0x0110002F, Packing::Word, 16, "RG"},
        {"BayerGR16", 0x0110002E, Packing::Word, 16, "GR"},
        {"BayerGB16", 0x01100030, Packing::Word, 16, "GB"},
        {"BayerBG16", 0x01100031, Packing::Word, 16, "BG"},
        {"BayerRG10p", 0x010A0058, Packing::LsbFirst, 10, "RG"},
        {"BayerGR10p", 0x010A0056, Packing::LsbFirst, 10, "GR"},
        {"BayerGB10p", 0x010A0054, Packing::LsbFirst, 10, "GB"},
        {"BayerBG10p", 0x010A0052, Packing::LsbFirst, 10, "BG"},
        {"BayerRG12p", 0x010C0059, Packing::LsbFirst, 12, "RG"},
        {"BayerGR12p", 0x010C0057, Packing::LsbFirst, 12, "GR"},
        {"BayerGB12p", 0x010C0055, Packing::LsbFirst, 12, "GB"},
        {"BayerBG12p", 0x010C0053, Packing::LsbFirst, 12, "BG"},
    };
}

constexpr uint32_t kRgb8 = 0x02180014;

// 'R', 'G' or 'B': the filter colour at (x, y) of a mosaic named by its first two pixels. The
// second row holds the other two colours, green below a red or blue pixel.
inline char SiteColour(const char* mosaic, uint32_t x, uint32_t y) {
    if (y % 2 == 0) return mosaic[x % 2];
    const char opposite = mosaic[0] == 'G' ? mosaic[1] : mosaic[0];
    const char other = opposite == 'R' ? 'B' : 'R';
    const bool greenFirst = mosaic[0] == 'G';
    // Below a green pixel sits the colour the first row lacks, below red or blue sits green.
    if (x % 2 == 0) return greenFirst ? other : 'G';
    return greenFirst ? 'G' : other;
}

// Rows of `width` samples, each row starting on a byte boundary.
inline std::vector<uint8_t> Pack(Packing packing, unsigned bits, const std::vector<uint16_t>& samples, uint32_t width,
                                 uint32_t height) {
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < height; ++y) {
        const uint16_t* row = samples.data() + size_t{y} * width;
        if (packing == Packing::Byte) {
            for (uint32_t x = 0; x < width; ++x) bytes.push_back(static_cast<uint8_t>(row[x]));
        } else if (packing == Packing::Word) {
            for (uint32_t x = 0; x < width; ++x) {
                bytes.push_back(static_cast<uint8_t>(row[x]));
                bytes.push_back(static_cast<uint8_t>(row[x] >> 8));
            }
        } else if (packing == Packing::LsbFirst) {
            std::vector<uint8_t> packed((size_t{width} * bits + 7) / 8, 0);
            for (uint32_t x = 0; x < width; ++x) {
                for (unsigned b = 0; b < bits; ++b) {
                    const size_t bit = size_t{x} * bits + b;
                    if (row[x] >> b & 1) packed[bit / 8] |= static_cast<uint8_t>(1 << bit % 8);
                }
            }
            bytes.insert(bytes.end(), packed.begin(), packed.end());
        } else {
            for (uint32_t x = 0; x < width; x += 2) {
                const uint16_t second = x + 1 < width ? row[x + 1] : 0;
                bytes.push_back(static_cast<uint8_t>(row[x] >> 4));
                bytes.push_back(static_cast<uint8_t>((second & 0x0F) << 4 | (row[x] & 0x0F)));
                if (x + 1 < width) bytes.push_back(static_cast<uint8_t>(second >> 4));
            }
        }
    }
    return bytes;
}

inline std::vector<uint16_t> RandomSamples(size_t count, unsigned bits, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned> sample(0, (1u << bits) - 1);
    std::vector<uint16_t> samples(count);
    for (uint16_t& s : samples) s = static_cast<uint16_t>(sample(random));
    return samples;
}

struct Converted {
    KvxError_t describeStatus = 0;
    KvxError_t status = 0;
    std::vector<uint8_t> rgb;  // width x height x 3 bytes
};

// The plain library (the one a home without the simulator ships), loaded once per test.
class TransformTest : public ::testing::Test {
protected:
    static constexpr uint8_t kGuard = 0xA5;
    static constexpr size_t kGuardBytes = 64;

    void SetUp() override {
        ASSERT_TRUE(library.LoadFromHome(simtest::HomeBinOf("transform-home")))
            << simtest::HomeBinOf("transform-home") << platform::kTransformLibraryFile;
    }
    void TearDown() override { library.Unload(); }

    KvxImage Described(uint32_t format, uint32_t width, uint32_t height, void* data, KvxError_t* status) {
        KvxImage image{};
        image.size = kKvxImageSize;
        image.data = data;
        *status = library.KvxSetImageInfoFromPixelFormat(format, width, height, &image);
        return image;
    }

    // Describes `pixels` as `format` and converts them into a described RGB8 image; the bytes
    // behind the destination must stay untouched.
    Converted Convert(uint32_t format, uint32_t width, uint32_t height, std::vector<uint8_t> pixels) {
        Converted result;
        std::vector<uint8_t> destination(size_t{width} * height * 3 + kGuardBytes, kGuard);
        KvxError_t rgbStatus = 0;
        const KvxImage source = Described(format, width, height, pixels.data(), &result.describeStatus);
        KvxImage rgb = Described(kRgb8, width, height, destination.data(), &rgbStatus);
        EXPECT_EQ(rgbStatus, KvxErrorSuccess);
        result.status = library.KvxImageTransform(&source, &rgb, nullptr, 0);
        for (size_t i = destination.size() - kGuardBytes; i < destination.size(); ++i) {
            if (destination[i] != kGuard) {
                ADD_FAILURE() << "byte " << i << " behind the destination was written";
                break;
            }
        }
        destination.resize(destination.size() - kGuardBytes);
        result.rgb = destination;
        return result;
    }

    simtest::Transform library;
};

}  // namespace transformtest
