// The plane split: a hand-worked image, and every path against the portable one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "channel/plane_split.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

TEST(PlaneSplit, RedThenGreenThenBluePlane) {
    const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<uint8_t> planes(12 + 4, 0xEE);
    SplitRgbPlanes(rgb.data(), 4, planes.data());
    EXPECT_EQ(planes, (std::vector<uint8_t>{1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// Pixel counts around the vector widths (16 and 32 pixels), from an odd offset so that nothing
// relies on alignment; nothing is written behind the planes.
TEST(PlaneSplit, EveryPathGivesThePortableBytes) {
    std::mt19937 random(3);
    std::string missing;
    for (PlaneSplitPath path : {PlaneSplitPath::Ssse3, PlaneSplitPath::Avx2}) {
        if (!PlaneSplitPathAvailable(path)) {
            missing += " " + std::to_string(static_cast<int>(path));
            continue;
        }
        for (size_t count : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{31}, size_t{32},
                             size_t{33}, size_t{95}, size_t{1000}, size_t{65537}}) {
            SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << ", " << count << " pixels");
            std::vector<uint8_t> rgb(3 * count + 1);
            for (uint8_t& b : rgb) b = static_cast<uint8_t>(random());
            std::vector<uint8_t> portable(3 * count + 33, 0xEE), vector(portable);
            SplitRgbPlanesWith(PlaneSplitPath::Portable, rgb.data() + 1, count, portable.data() + 1);
            SplitRgbPlanesWith(path, rgb.data() + 1, count, vector.data() + 1);
            ASSERT_EQ(vector, portable);
        }
    }
    if (!missing.empty()) GTEST_SKIP() << "paths not on this processor:" << missing;
}

}  // namespace
