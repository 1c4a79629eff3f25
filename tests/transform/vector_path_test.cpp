// vector_path_test.cpp - the 8-bit demosaic's vector path gives the portable path's bytes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "transform/demosaic.h"

namespace {

using kvxtransform::Layout;
using kvxtransform::VectorPath;

// Widths around the chunk of 32 and its neighbours: none, one chunk with and without a tail,
// several; heights with and without a last odd row.
TEST(DemosaicVectorPath, GivesThePortableBytesForEveryOrderAndWidth) {
    if (!kvxtransform::VectorPathAvailable(VectorPath::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(9);
    std::uniform_int_distribution<int> sample(0, 255);
    const Layout orders[] = {Layout::BayerRG, Layout::BayerGR, Layout::BayerGB, Layout::BayerBG};
    for (uint32_t width : {2u, 3u, 35u, 36u, 37u, 66u, 67u, 100u, 257u}) {
        for (uint32_t height : {2u, 3u, 6u}) {
            // A row stride with a gap, so that a path reading the wrong row shows.
            const size_t stride = width + 5;
            std::vector<uint8_t> image(stride * height);
            for (uint8_t& b : image) b = static_cast<uint8_t>(sample(random));
            for (Layout order : orders) {
                SCOPED_TRACE(testing::Message() << width << " x " << height << ", order " << static_cast<int>(order));
                std::vector<uint8_t> portable(size_t{width} * height * 3), vector(portable.size());
                kvxtransform::DemosaicBayer8(order, image.data(), stride, width, height, portable.data(),
                                             VectorPath::Portable);
                kvxtransform::DemosaicBayer8(order, image.data(), stride, width, height, vector.data(),
                                             VectorPath::Avx2);
                ASSERT_EQ(vector, portable);
            }
        }
    }
}

TEST(DemosaicVectorPath, TheFastestPathIsAvailable) {
    EXPECT_TRUE(kvxtransform::VectorPathAvailable(kvxtransform::FastestVectorPath()));
    EXPECT_TRUE(kvxtransform::VectorPathAvailable(VectorPath::Portable));
}

}  // namespace
