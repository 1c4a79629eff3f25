// The simulator's colour scene through the host's door: a grab of each Bayer order, RGB, BGR and
// YUV camera, converted by the adapter, shows each bar in its colour; a wrong order, swapped
// channels or a wrong YUV matrix would not.
#include "tests/adapter/frame_fixture.h"

namespace frametest {
namespace {

// Seven bars 16 pixels wide over 24 rows, the grey ramp in the 8 rows below.
constexpr uint32_t kWidth = 112, kHeight = 32, kBarWidth = 16;

struct Colour {
    int r, g, b;
};
const Colour kBars[7] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},    {0, 255, 255},
                         {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
const char* const kBarNames[7] = {"red", "green", "blue", "cyan", "magenta", "yellow", "white"};
// The YUV matrix rounds each component; the Bayer bars are flat, so the demosaic is exact inside.
constexpr int kTolerance = 3;

class SceneColourTest : public FrameTest {};

TEST_F(SceneColourTest, EveryBarOfEveryColourLayoutArrivesInItsColour) {
    for (const char* format :
         {"BayerRG8", "BayerGR8", "BayerGB8", "BayerBG8", "RGB8", "BGR8", "YUV422_8", "YUV422_8_UYVY"}) {
        SCOPED_TRACE(format);
        FrameCamera camera;
        camera.id = format;
        camera.pixelFormat = format;
        camera.width = kWidth;
        camera.height = kHeight;
        camera.image = "scene";
        HandOut({camera});
        ASSERT_EQ(Start(0), 0u) << text.str();
        ASSERT_TRUE(WaitForImage(0));
        ImageBuffer image(3 * kWidth * kHeight);
        uint32_t status = 0;
        ASSERT_EQ(Fetch(0, image.get(), status), 0u) << text.str();
        ASSERT_EQ(status, kImageStatusReady);
        const std::vector<uint8_t> planes = image.Image();
        const size_t plane = size_t{kWidth} * kHeight;
        for (uint32_t bar = 0; bar < 7; ++bar) {
            // A pixel two rows and columns inside the bar, away from its neighbours' colours.
            for (uint32_t x : {bar * kBarWidth + 2, bar * kBarWidth + kBarWidth / 2}) {
                const size_t at = size_t{8} * kWidth + x;
                const Colour seen = {planes[at], planes[plane + at], planes[2 * plane + at]};
                const Colour& expected = kBars[bar];
                EXPECT_NEAR(seen.r, expected.r, kTolerance) << kBarNames[bar] << " bar, x " << x;
                EXPECT_NEAR(seen.g, expected.g, kTolerance) << kBarNames[bar] << " bar, x " << x;
                EXPECT_NEAR(seen.b, expected.b, kTolerance) << kBarNames[bar] << " bar, x " << x;
            }
        }
        // The ramp below is grey.
        for (uint32_t x = 2; x < kWidth - 2; x += 9) {
            const size_t at = size_t{28} * kWidth + x;
            EXPECT_NEAR(planes[at], planes[plane + at], kTolerance) << "ramp, x " << x;
            EXPECT_NEAR(planes[2 * plane + at], planes[plane + at], kTolerance) << "ramp, x " << x;
        }
        EXPECT_TRUE(image.GuardUntouched());
        ASSERT_EQ(Stop(0), 0u) << text.str();
    }
}

}  // namespace
}  // namespace frametest
