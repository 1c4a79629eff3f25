// refusal_test.cpp - formats the library does not read, sizes a format cannot have, and
// conversions whose records do not fit together: a failure status, nothing written.
#include <algorithm>
#include <cstddef>

#include "tests/transform/transform_test_support.h"

namespace transformtest {
namespace {

using RefusalTest = TransformTest;

// Describes an image of each listed layout and compares every field the call fills, above all the
// stride derived from width and bit depth.
TEST_F(RefusalTest, DescriptionFillsTheRecordForEveryFormatItReads) {
    struct Row {
        uint32_t code;
        uint32_t width, height;
        uint32_t bitsPerPixel, rowStride;
    };
    // The stride is width times bits, rounded up to whole bytes: 6 pixels of 10 bits are 60 bits,
    // so 8 bytes; 3 pixels of 12 bits are 36 bits, so 5; 2448 pixels of 24 bits are exactly 7344.
    const Row rows[] = {
        {0x01080001, 640, 480, 8, 640},     {0x01100007, 640, 480, 16, 1280},   {0x010A0046, 6, 2, 10, 8},
        {0x010C0006, 3, 2, 12, 5},          {0x0110002F, 2, 2, 16, 4},          {0x02200017, 5, 1, 32, 20},
        {0x0210001F, 2448, 2048, 16, 4896}, {0x02180014, 2448, 2048, 24, 7344},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        KvxImage image{};
        image.size = kKvxImageSize;
        // A marker in a reserved word: the call may fill the fields around it but has to leave
        // this one as the caller set it.
        image.info.reserved[0] = 0xABCD;
        ASSERT_EQ(library.KvxSetImageInfoFromPixelFormat(row.code, row.width, row.height, &image), KvxErrorSuccess);
        EXPECT_EQ(image.info.width, row.width);
        EXPECT_EQ(image.info.height, row.height);
        EXPECT_EQ(image.info.pixelFormat, row.code);
        EXPECT_EQ(image.info.bitsPerPixel, row.bitsPerPixel);
        EXPECT_EQ(image.info.rowStride, row.rowStride);
        EXPECT_EQ(image.info.reserved[0], 0xABCDu);
    }
}

// An unknown code and an impossible size are told apart by their status, and in both cases the
// caller's record must stay byte for byte as it was.
TEST_F(RefusalTest, DescriptionRefusesOtherFormatsAndImpossibleSizesAndLeavesTheRecord) {
    struct Row {
        const char* what;
        uint32_t code;
        uint32_t width, height;
        KvxError_t status;
    };
    // The last two sizes fail for different reasons. 0x40000000 pixels of 4 bytes make a row of
    // 0x100000000 bytes, one more than a 32-bit stride can hold. The Mono8 row of 0xFFFFFFFF bytes
    // does fit, but as many rows come to 2^64 - 2^33 + 1 bytes; that product does not wrap in 64
    // bits, so looking for a wrapped result alone would let it through.
    const Row rows[] = {
        {"code 0", 0, 4, 4, KvxErrorNotSupported},
        {"code 0xFFFFFFFF", 0xFFFFFFFF, 4, 4, KvxErrorNotSupported},
        {"Mono8 with one bit more", 0x01080002, 4, 4, KvxErrorNotSupported},
        {"BayerGR12Packed", 0x010C002A, 4, 4, KvxErrorNotSupported},
        {"RGB10", 0x02300018, 4, 4, KvxErrorNotSupported},
        {"RGB16", 0x02300033, 4, 4, KvxErrorNotSupported},
        {"YCbCr422_8", 0x0210003B, 4, 4, KvxErrorNotSupported},
        {"YCbCr411_8", 0x020C005A, 4, 4, KvxErrorNotSupported},
        {"YUV444", 0x02180020, 4, 4, KvxErrorNotSupported},
        {"BGRa10", 0x0240004C, 4, 4, KvxErrorNotSupported},
        {"Mono8 without columns", 0x01080001, 0, 4, KvxErrorInvalidValue},
        {"Mono8 without rows", 0x01080001, 4, 0, KvxErrorInvalidValue},
        {"BayerRG8 of one column", 0x01080009, 1, 4, KvxErrorInvalidValue},
        {"BayerBG12p of one row", 0x010C0053, 4, 1, KvxErrorInvalidValue},
        {"YUV422_8 of an odd width", 0x02100032, 3, 2, KvxErrorInvalidValue},
        {"RGBa8 row beyond 32 bits", 0x02200016, 0x40000000, 1, KvxErrorInvalidValue},
        {"Mono8 beyond the address space", 0x01080001, 0xFFFFFFFF, 0xFFFFFFFF, KvxErrorInvalidValue},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        KvxImage image{};
        image.size = kKvxImageSize;
        // A pattern other than zero, so that even a refusal that merely cleared the record would
        // show in the comparison.
        std::memset(&image.info, 0x5A, sizeof image.info);
        const KvxImageInfo before = image.info;
        EXPECT_EQ(library.KvxSetImageInfoFromPixelFormat(row.code, row.width, row.height, &image), row.status);
        EXPECT_EQ(std::memcmp(&image.info, &before, sizeof before), 0);
    }
    // A missing record has a status of its own, distinct from that of a bad size, even when format
    // and size are fine.
    EXPECT_EQ(library.KvxSetImageInfoFromPixelFormat(0x01080001, 4, 4, nullptr), KvxErrorBadParameter);
}

// A BayerRG8 4 x 4 source and an RGB8 4 x 4 destination, each spoiled one way per row.
TEST_F(RefusalTest, TransformRefusesRecordsThatDoNotFitAndWritesNothing) {
    // Sixteen equal samples: converted, they would give 7 in every component, which cannot be
    // mistaken for the target's fill.
    std::vector<uint8_t> pixels(16, 7);
    // The RGB8 frame takes 48 bytes; the 64 after it catch writes that run past its end.
    std::vector<uint8_t> target(4 * 4 * 3 + 64, 0xEE);
    struct Row {
        const char* what;
        // A plain function pointer, which only lambdas without captures convert to. That is why
        // the target buffer is handed in as an argument for the row that needs its address.
        void (*spoil)(KvxImage& source, KvxImage& destination, std::vector<uint8_t>& target);
        KvxError_t status;
    };
    // Each row changes one thing in a pair that otherwise fits, so the status can be put down to
    // that change. Clearing the destination's description also zeroes its format code, which is
    // why that row expects the status of an unsupported format and not that of a wrong size.
    const Row rows[] = {
        {"destination BGR8", [](KvxImage&, KvxImage& d, std::vector<uint8_t>&) { d.info.pixelFormat = 0x02180015; },
         KvxErrorNotSupported},
        {"destination Mono8", [](KvxImage&, KvxImage& d, std::vector<uint8_t>&) { d.info.pixelFormat = 0x01080001; },
         KvxErrorNotSupported},
        {"destination one row short", [](KvxImage&, KvxImage& d, std::vector<uint8_t>&) { d.info.height = 3; },
         KvxErrorInvalidValue},
        {"destination one column wider", [](KvxImage&, KvxImage& d, std::vector<uint8_t>&) { d.info.width = 5; },
         KvxErrorInvalidValue},
        {"destination of 2 x 8 (same pixel count)",
         [](KvxImage&, KvxImage& d, std::vector<uint8_t>&) {
             // 2 x 8 holds 16 pixels just as 4 x 4 does, so comparing pixel counts or total bytes
             // would accept it; width and height have to match one by one.
             d.info.width = 2;
             d.info.height = 8;
         },
         KvxErrorInvalidValue},
        {"destination never described", [](KvxImage&, KvxImage& d, std::vector<uint8_t>&) { d.info = KvxImageInfo{}; },
         KvxErrorNotSupported},
        {"source of a format it does not read",
         [](KvxImage& s, KvxImage&, std::vector<uint8_t>&) { s.info.pixelFormat = 0x010C002A; }, KvxErrorNotSupported},
        {"source of one column", [](KvxImage& s, KvxImage&, std::vector<uint8_t>&) { s.info.width = 1; },
         KvxErrorInvalidValue},
        {"source record too small", [](KvxImage& s, KvxImage&, std::vector<uint8_t>&) { s.size = 40; },
         KvxErrorStructSize},
        {"destination record too small", [](KvxImage&, KvxImage& d, std::vector<uint8_t>&) { d.size = 0; },
         KvxErrorStructSize},
        {"source without data", [](KvxImage& s, KvxImage&, std::vector<uint8_t>&) { s.data = nullptr; },
         KvxErrorBadParameter},
        {"destination without data", [](KvxImage&, KvxImage& d, std::vector<uint8_t>&) { d.data = nullptr; },
         KvxErrorBadParameter},
        {"source inside the destination",
         [](KvxImage& s, KvxImage&, std::vector<uint8_t>& t) { s.data = t.data() + 20; }, KvxErrorBadParameter},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Filled again for every row, so that a stray write is reported for the row that caused it
        // and not for those after it.
        std::fill(target.begin(), target.end(), 0xEE);
        KvxError_t status = 0;
        KvxImage source = Described(0x01080009, 4, 4, pixels.data(), &status);
        ASSERT_EQ(status, KvxErrorSuccess);
        KvxImage destination = Described(kRgb8, 4, 4, target.data(), &status);
        ASSERT_EQ(status, KvxErrorSuccess);
        // Spoiled only after both descriptions succeeded, so the refusal must come from the
        // transform itself. In the overlapping row the source covers bytes 20 to 35 of the target,
        // inside the 48 the destination would fill.
        row.spoil(source, destination, target);
        EXPECT_EQ(library.KvxImageTransform(&source, &destination, nullptr, 0), row.status);
        // Counts over the whole buffer, spare bytes included: one changed byte anywhere fails the
        // row.
        EXPECT_EQ(std::count(target.begin(), target.end(), 0xEE), static_cast<std::ptrdiff_t>(target.size()));
    }

    // New records, since those of the loop were spoiled and are gone. The target still carries the
    // last row's fill, which the count further down relies on.
    KvxError_t status = 0;
    KvxImage source = Described(0x01080009, 4, 4, pixels.data(), &status);
    KvxImage destination = Described(kRgb8, 4, 4, target.data(), &status);
    EXPECT_EQ(library.KvxImageTransform(nullptr, &destination, nullptr, 0), KvxErrorBadParameter);
    EXPECT_EQ(library.KvxImageTransform(&source, nullptr, nullptr, 0), KvxErrorBadParameter);
    // Conversion parameters are not a feature of this library.
    const float gamma = 2.2f;
    // Both records are good here, so the parameter is the sole reason for the refusal.
    EXPECT_EQ(library.KvxImageTransform(&source, &destination, &gamma, 1), KvxErrorNotImplemented);
    EXPECT_EQ(std::count(target.begin(), target.end(), 0xEE), static_cast<std::ptrdiff_t>(target.size()));
    // The records stay usable: the same two convert once nothing is wrong with them.
    EXPECT_EQ(library.KvxImageTransform(&source, &destination, nullptr, 0), KvxErrorSuccess);
}

// Features the library lacks still have entry points that can be called and answer with a status,
// so a caller finds out from the result and not from a missing symbol.
TEST_F(RefusalTest, EntryPointsOfFeaturesItLacksSayNotImplementedAndTheVersionIsItsOwn) {
    uint32_t version = 0;
    EXPECT_EQ(library.KvxGetImageTransformVersion(&version), KvxErrorSuccess);
    // The exact number is pinned, so a change of the library's version has to be made here as
    // well.
    EXPECT_EQ(version, 0x02010007u);
    EXPECT_EQ(library.KvxGetImageTransformVersion(nullptr), KvxErrorBadParameter);
    EXPECT_EQ(library.KvxSetDebayerMode(1, nullptr), KvxErrorNotImplemented);
    EXPECT_EQ(library.KvxSetGammaCorrection(2.2f, nullptr), KvxErrorNotImplemented);
    // The record is left without its size, yet the answer expected is still that the feature is
    // not implemented.
    KvxImage image{};
    EXPECT_EQ(library.KvxSetImageInfoFromString("Mono8", 5, 4, 4, &image), KvxErrorNotImplemented);
    // Outside the simulator's homes there is no control interface.
    EXPECT_EQ(library.Symbol("KvxSim_ReadJournal"), nullptr);
}

}  // namespace
}  // namespace transformtest
