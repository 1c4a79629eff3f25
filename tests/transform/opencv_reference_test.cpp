// opencv_reference_test.cpp - the library's demosaic against OpenCV's bilinear one, an independent
// implementation, on random frames of every Bayer order and depth.
//
// OpenCV names a Bayer code after the second and third pixels of its second row, one row and one
// column further in than the pixel format names do: the first test settles the pairing with
// mosaics whose every colour is known.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

#include "tests/transform/transform_test_support.h"

namespace transformtest {
namespace {

struct CodePair {
    const char* mosaic;  // as in the pixel format names
    int code;            // OpenCV's code that reads the same mosaic into RGB
};

const CodePair kCodes[] = {
    {"RG", cv::COLOR_BayerBG2RGB},
    {"GR", cv::COLOR_BayerGB2RGB},
    {"GB", cv::COLOR_BayerGR2RGB},
    {"BG", cv::COLOR_BayerRG2RGB},
};

int CodeFor(const char* mosaic) {
    for (const CodePair& pair : kCodes) {
        if (std::string(pair.mosaic) == mosaic) return pair.code;
    }
    ADD_FAILURE() << "no OpenCV code for " << mosaic;
    return -1;
}

// A 6 x 6 mosaic of red 200, green 100 and blue 30: read with the right code, every pixel is that
// colour; read with any of the other three, the interior is not.
TEST(OpenCvBayerCodes, AreNamedOneRowAndOneColumnFurtherIn) {
    for (const CodePair& pair : kCodes) {
        SCOPED_TRACE(pair.mosaic);
        cv::Mat mosaic(6, 6, CV_8UC1);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                const char site = SiteColour(pair.mosaic, x, y);
                mosaic.at<uint8_t>(y, x) = site == 'R' ? 200 : site == 'G' ? 100 : 30;
            }
        }
        for (const CodePair& other : kCodes) {
            cv::Mat rgb;
            cv::cvtColor(mosaic, rgb, other.code);
            bool allOfTheColour = true;
            for (int y = 1; y < 5; ++y) {
                for (int x = 1; x < 5; ++x) {
                    const cv::Vec3b pixel = rgb.at<cv::Vec3b>(y, x);
                    allOfTheColour = allOfTheColour && pixel == cv::Vec3b(200, 100, 30);
                }
            }
            EXPECT_EQ(allOfTheColour, other.code == pair.code) << "OpenCV code " << other.code;
        }
    }
}

using OpenCvReferenceTest = TransformTest;

// OpenCV fills its outermost rows and columns its own way; every pixel inside them must agree
// within one level, on frames wide enough for the vector path, of even and odd size.
TEST_F(OpenCvReferenceTest, InteriorPixelsAgreeWithinOneLevelForEveryOrderAndDepth) {
    struct Size {
        uint32_t width, height;
    };
    for (const Size size : {Size{64, 48}, Size{101, 37}}) {
        for (const Format& format : BayerFormats()) {
            SCOPED_TRACE(testing::Message() << format.name << ", " << size.width << " x " << size.height);
            const std::vector<uint16_t> samples =
                RandomSamples(size_t{size.width} * size.height, format.bits, format.code ^ size.width);
            const Converted ours = Convert(format.code, size.width, size.height,
                                           Pack(format.packing, format.bits, samples, size.width, size.height));
            ASSERT_EQ(ours.status, KvxErrorSuccess);

            const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
            cv::Mat mosaic, reference;
            if (format.bits == 8) {
                cv::Mat(h, w, CV_16UC1, const_cast<uint16_t*>(samples.data())).convertTo(mosaic, CV_8UC1);
            } else {
                mosaic = cv::Mat(h, w, CV_16UC1, const_cast<uint16_t*>(samples.data())).clone();
            }
            cv::cvtColor(mosaic, reference, CodeFor(format.mosaic));
            const unsigned shift = format.bits - 8;

            int largest = 0;
            for (int y = 1; y + 1 < h; ++y) {
                for (int x = 1; x + 1 < w; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        const int theirs = format.bits == 8 ? reference.at<cv::Vec3b>(y, x)[c]
                                                            : reference.at<cv::Vec3w>(y, x)[c] >> shift;
                        const int mine = ours.rgb[(size_t{size.width} * y + x) * 3 + c];
                        largest = std::max(largest, std::abs(mine - theirs));
                    }
                }
            }
            EXPECT_LE(largest, 1);
        }
    }
}

}  // namespace
}  // namespace transformtest
