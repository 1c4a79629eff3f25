// The images zikhost saves, on known pixels of every host image type: read back with a decoder
// of its own, every sample compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/image_attributes.h"
#include "tests/zikhost/png_reader.h"
#include "tools/zikhost/image/host_image.h"
#include "tools/zikhost/image/png_file.h"

using zikhost_test::DecodedPng;
using zikhost_test::ReadPng;

namespace {

constexpr uint32_t kWidth = 5, kHeight = 3;  // an odd pixel count, for the packed format

// Samples of `bits` bits: black, white and a ramp between, so each widened value is known.
std::vector<uint32_t> Samples(int bits) {
    // The 14 below is the pixel count less one, so a change of kWidth or kHeight has to change it
    // too.
    std::vector<uint32_t> samples(kWidth * kHeight);
    const uint32_t white = (1u << bits) - 1u;
    // The division drops the remainder: for 8 bits the step is 255 / 14 = 18, and the ramp would
    // end at 252. That is why the last sample is set to white separately.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (white / 14) * i;
    samples[0] = 0;
    samples.back() = white;
    return samples;
}

// Two bytes per sample with the low byte first, so the 10-bit white 0x3FF becomes FF 03. The bytes
// are made by shifts and do not depend on the byte order of the machine.
std::vector<unsigned char> LittleEndianWords(const std::vector<uint32_t>& samples) {
    std::vector<unsigned char> bytes;
    for (uint32_t s : samples) {
        bytes.push_back(static_cast<unsigned char>(s & 0xFF));
        bytes.push_back(static_cast<unsigned char>(s >> 8));
    }
    return bytes;
}

// Two pixels in three bytes; the last byte pair of an odd count carries one pixel.
std::vector<unsigned char> Packed12(const std::vector<uint32_t>& samples) {
    // 15 samples take (45 + 1) / 2 = 23 bytes: seven pairs in 21 bytes and two bytes for the last
    // pixel. The zero fill is needed because the middle byte of a pair is put together with |=.
    std::vector<unsigned char> bytes((samples.size() * 3 + 1) / 2, 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        unsigned char* pair = &bytes[(i / 2) * 3];
        // The outer bytes hold the upper eight bits of each pixel and the middle byte holds both
        // low nibbles, the first pixel's in its lower half. The pixels 0xABC and 0x123 become AB
        // 3C 12.
        if (i % 2 == 0) {
            pair[0] = static_cast<unsigned char>(samples[i] >> 4);
            pair[1] |= static_cast<unsigned char>(samples[i] & 0x0F);
        } else {
            pair[2] = static_cast<unsigned char>(samples[i] >> 4);
            pair[1] |= static_cast<unsigned char>((samples[i] & 0x0F) << 4);
        }
    }
    return bytes;
}

// Fills the new low bits with a copy of the sample's top bits, so that black stays 0 and white
// becomes 65535. The 12-bit 0xABC gives 0xABC0 | 0xA = 0xABCA. `bits` must be at least 8, or the
// right shift would be negative.
uint32_t Widened(uint32_t sample, int bits) {
    return bits == 16 ? sample : (sample << (16 - bits)) | (sample >> (2 * bits - 16));
}

// `name` keeps the files of the different tests and rows apart in the system's temporary folder.
std::string TempPng(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("zikhost-png-") + name + ".png")).string();
}

// `bits` counts the significant bits of a sample, not its storage: a 10-bit sample lies in a
// 16-bit word unless `packed` is set.
struct MonoRow {
    const char* name;
    uint32_t imageType;
    int bits;
    bool packed;
};

// Each row takes known samples through the host's layout, the PNG writer and the decoder.
// Eight-bit images stay at depth 8; deeper ones are stored at 16 bits and compared with Widened.
TEST(PngOutput, MonoImagesKeepEverySampleSpreadOverTheWholeRange) {
    const MonoRow rows[] = {
        {"Mono8", kHostImageMono8, 8, false},    {"Mono10", kHostImageMono10, 10, false},
        {"Mono12", kHostImageMono12, 12, false}, {"Mono14", kHostImageMono14, 14, false},
        {"Mono16", kHostImageMono16, 16, false}, {"Mono12Packed", kHostImageMono12Packed, 12, true},
    };
    for (const MonoRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint32_t> samples = Samples(row.bits);
        std::vector<unsigned char> image;
        if (row.bits == 8)
            image.assign(samples.begin(), samples.end());
        else
            image = row.packed ? Packed12(samples) : LittleEndianWords(samples);
        // Stops the test on a mismatch, because ToPngPixels below gets a bare pointer and cannot
        // check the length itself.
        ASSERT_EQ(zikhost::HostImageBytes(row.imageType, kWidth, kHeight), image.size());

        const std::string path = TempPng(row.name);
        ASSERT_TRUE(zikhost::WritePng(path, zikhost::ToPngPixels(row.imageType, kWidth, kHeight, image.data())));
        // The decoded result holds its own copy of the pixels, so the file is removed before the
        // checks and a failing one leaves nothing behind.
        const DecodedPng png = ReadPng(path);
        std::filesystem::remove(path);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, int(kWidth));
        EXPECT_EQ(png.height, int(kHeight));
        EXPECT_EQ(png.channels, 1);
        EXPECT_EQ(png.bitDepth, row.bits == 8 ? 8 : 16);
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ(png.samples[i], row.bits == 8 ? samples[i] : Widened(samples[i], row.bits)) << "pixel " << i;
        // Checks the two ends against fixed numbers, without relying on Widened. A plain shift
        // would turn the 10-bit white 1023 into 65472, a slightly grey white.
        if (row.bits > 8) {
            EXPECT_EQ(png.samples.front(), 0u);
            EXPECT_EQ(png.samples.back(), 65535u) << "white stays white";
        }
    }
}

// Compares the file's raw bytes, because stb_image does not verify chunk checksums and would
// decode a file whose CRC is wrong.
TEST(PngOutput, TheSixteenBitHeaderIsGreyWithItsChecksumRight) {
    const std::vector<unsigned char> image = LittleEndianWords(Samples(16));
    const std::string path = TempPng("header");
    ASSERT_TRUE(zikhost::WritePng(path, zikhost::ToPngPixels(kHostImageMono16, kWidth, kHeight, image.data())));
    const DecodedPng png = ReadPng(path);
    std::filesystem::remove(path);
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 for the length, 4 for the
    // type, 13 of data and 4 for the CRC. A shorter file would put the iterators below past its
    // end.
    ASSERT_GE(png.fileBytes.size(), 33u);
    // IHDR of 5 x 3, depth 16, colour type 0 (grey), and the CRC a strict reader checks.
    const unsigned char header[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,    0,    0,    5,   0,
                                    0, 0, 3, 16, 0,   0,   0,   0,   0x2E, 0xCD, 0x46, 0x67};
    EXPECT_EQ(std::vector<unsigned char>(png.fileBytes.begin() + 8, png.fileBytes.begin() + 33),
              std::vector<unsigned char>(std::begin(header), std::end(header)));
}

TEST(PngOutput, ColourPlanesBecomeRgbPixels) {
    // The host image holds three whole planes one after the other, while the PNG interleaves its
    // samples. The planes use the separate ranges 0 to 14, 100 to 114 and 200 to 214, so a swapped
    // or shifted plane shows up as a wrong value.
    std::vector<unsigned char> planes(3 * kWidth * kHeight);
    const size_t n = kWidth * kHeight;
    for (size_t i = 0; i < n; ++i) {
        planes[i] = static_cast<unsigned char>(i);                // red
        planes[n + i] = static_cast<unsigned char>(100 + i);      // green
        planes[2 * n + i] = static_cast<unsigned char>(200 + i);  // blue
    }
    ASSERT_EQ(zikhost::HostImageBytes(kHostImageRgbPlanes, kWidth, kHeight), planes.size());
    const std::string path = TempPng("rgb");
    ASSERT_TRUE(zikhost::WritePng(path, zikhost::ToPngPixels(kHostImageRgbPlanes, kWidth, kHeight, planes.data())));
    const DecodedPng png = ReadPng(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.channels, 3);
    EXPECT_EQ(png.bitDepth, 8);
    for (size_t i = 0; i < n; ++i) {
        // Pixel i starts at sample 3 * i; pixel 4, for example, must read 4, 104, 204.
        EXPECT_EQ(png.samples[3 * i], i) << i;
        EXPECT_EQ(png.samples[3 * i + 1], 100 + i) << i;
        EXPECT_EQ(png.samples[3 * i + 2], 200 + i) << i;
    }
}

// A size of 0 is how a caller recognises a type that is not known, and the name carries the number
// so that a message can still say which type it was.
TEST(PngOutput, AnUnknownImageTypeHasNoSize) {
    EXPECT_EQ(zikhost::HostImageBytes(7, kWidth, kHeight), 0u);
    EXPECT_EQ(zikhost::HostImageTypeName(7), "unknown image type 7");
}

}  // namespace
