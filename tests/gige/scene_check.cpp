/*
 * Checks an image against a computed test scene by decoding its bytes and comparing them with what
 * the scene's rules give. FirstMismatch does the work: it settles the buffer's size first, then
 * walks the pixels in reading order, taking the expected value from SceneColour or the mono ramp
 * and the found one from Sample or Colour. Mismatch runs it for a known frame number;
 * MismatchOfAnyFrame tries the 256 distinguishable ones and uses the count of agreeing pixels to
 * pick the most useful message.
 */
#include "tests/gige/scene_check.h"

#include <algorithm>
#include <string>

namespace scenecheck {

namespace {

struct Rgb {
    uint32_t r, g, b;
};

// The bars fill the top three quarters: at height 480, row 359 gives 1436 < 1440 and is a bar, row
// 360 is ramp. The 64-bit products cannot overflow.
bool InBars(uint32_t y, uint32_t height) { return uint64_t{y} * 4 < uint64_t{height} * 3; }

// Seven near-equal bars: at width 640, x = 91 gives 637 / 640 = 0 and x = 92 gives 644 / 640 = 1.
// The width must not be zero.
uint32_t Bar(uint32_t x, uint32_t width) {
    return std::min<uint32_t>(6, static_cast<uint32_t>(uint64_t{x} * 7 / width));
}

uint32_t RampLevel(uint32_t x, uint64_t frame) { return static_cast<uint32_t>((x + frame) % 256); }

// Red, green, blue, cyan, magenta, yellow, white above; the grey ramp below.
Rgb SceneColour(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint64_t frame) {
    static const Rgb kBars[7] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},    {0, 255, 255},
                                 {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    if (InBars(y, height)) return kBars[Bar(x, width)];
    const uint32_t level = RampLevel(x, frame);
    return {level, level, level};
}

// An 8-bit level at `depth` bits, rounded: 0 stays 0, 255 is the largest sample.
uint32_t Scaled(uint32_t level, uint32_t depth) { return (level * ((1u << depth) - 1) + 127) / 255; }

uint32_t Component(const Rgb& c, char colour) { return colour == 'R' ? c.r : colour == 'G' ? c.g : c.b; }

size_t RowBytes(const Format& format, uint32_t width) {
    switch (format.layout) {
        case Layout::Byte:
        case Layout::Planes: return width;
        case Layout::Word: return size_t{width} * 2;
        // Twelve bits a sample, rounded up to whole bytes: five samples take (60 + 7) / 8 = 8
        // bytes.
        case Layout::PackedPair: return (size_t{width} * 12 + 7) / 8;
        case Layout::Triplet: return size_t{width} * 3;
    }
    return 0;
}

uint32_t Sample(const Format& format, const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* row = image.bytes + y * RowBytes(format, image.width);
    switch (format.layout) {
        case Layout::Byte: return row[x];
        // The container is not masked to the depth, so a stray bit above the sample shows up as a
        // mismatch.
        case Layout::Word: return row[2 * size_t{x}] | row[2 * size_t{x} + 1] << 8;
        case Layout::PackedPair: {
            // Sample 5 belongs to the pair at byte 6: its high bits are in byte 8, its low bits in
            // the upper half of byte 7.
            const uint8_t* pair = row + size_t{x} / 2 * 3;
            const uint32_t low_bits = format.depth - 8;
            const uint32_t high = x % 2 == 0 ? pair[0] : pair[2];
            const uint32_t low = (x % 2 == 0 ? pair[1] : pair[1] >> 4) & ((1u << low_bits) - 1);
            return high << low_bits | low;
        }
        case Layout::Triplet:
        case Layout::Planes: break;
    }
    return 0;
}

Rgb Colour(const Format& format, const Image& image, uint32_t x, uint32_t y) {
    if (format.layout == Layout::Triplet) {
        const uint8_t* pixel = image.bytes + y * RowBytes(format, image.width) + size_t{x} * 3;
        return {pixel[0], pixel[1], pixel[2]};
    }
    // Each plane follows the last without padding: in a 4 x 2 image, pixel (1, 1) has its
    // components at bytes 5, 13 and 21.
    const size_t plane = size_t{image.width} * image.height;
    const size_t at = size_t{y} * image.width + x;
    return {image.bytes[at], image.bytes[plane + at], image.bytes[2 * plane + at]};
}

// Whether a converted mosaic must show the scene's colour here: the pixel and its neighbours in
// one bar, or in the ramp with levels rising by one across them.
bool FlatAround(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint64_t frame) {
    // Rejecting the border first also keeps x - 1 and y - 1 below from wrapping round.
    if (x == 0 || y == 0 || x + 1 >= width || y + 1 >= height) return false;
    if (InBars(y - 1, height) != InBars(y + 1, height)) return false;
    if (InBars(y, height)) return Bar(x - 1, width) == Bar(x + 1, width);
    const uint32_t level = RampLevel(x, frame);
    // Level 0 has 255 on its left and level 255 has 0 on its right, so interpolating across either
    // would not give the scene's level.
    return level != 0 && level != 255;
}

std::string Text(const Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The first mismatch as text, and how many pixels in reading order agreed before it.
std::string FirstMismatch(const Format& format, const Image& image, uint64_t frame, size_t& agreed) {
    agreed = 0;
    const size_t expected = ImageBytes(format, image.width, image.height);
    // The pixel reads below have no bounds checks of their own; they rely on this comparison.
    if (image.size != expected) {
        return std::string(format.name) + ": " + std::to_string(image.size) + " bytes where a " +
               std::to_string(image.width) + " x " + std::to_string(image.height) + " image takes " +
               std::to_string(expected);
    }
    const bool converted = format.content == Content::Bayer && format.layout == Layout::Planes;
    for (uint32_t y = 0; y < image.height; ++y) {
        // The count also advances on continue, so pixels that are skipped unchecked count as
        // agreeing.
        for (uint32_t x = 0; x < image.width; ++x, ++agreed) {
            const auto at = [&] {
                return std::string(format.name) + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") of frame " + std::to_string(frame % 256) + " (mod 256) ";
            };
            if (format.content == Content::Mono) {
                const uint32_t want = Scaled(static_cast<uint32_t>((x + y + frame) % 256), format.depth);
                const uint32_t got = Sample(format, image, x, y);
                if (got != want)
                    return at() + "holds " + std::to_string(got) + " where the scene has " + std::to_string(want);
                continue;
            }
            const Rgb scene = SceneColour(x, y, image.width, image.height, frame);
            if (format.content == Content::Bayer && !converted) {
                // The 2 x 2 mosaic repeats from the origin: with "RGGB", (3, 0) picks index 1, G,
                // and (3, 1) picks index 3, B. A Bayer format has to supply four letters.
                const char colour = format.cfa[(x & 1) + 2 * (y & 1)];
                const uint32_t want = Scaled(Component(scene, colour), format.depth);
                const uint32_t got = Sample(format, image, x, y);
                if (got != want) {
                    return at() + "holds " + std::to_string(got) + " where the scene's " + colour + " is " +
                           std::to_string(want);
                }
                continue;
            }
            if (converted && !FlatAround(x, y, image.width, image.height, frame)) continue;
            const Rgb got = Colour(format, image, x, y);
            if (got.r != scene.r || got.g != scene.g || got.b != scene.b) {
                return at() + "is " + Text(got) + " where the scene is " + Text(scene);
            }
        }
    }
    return "";
}

}  // namespace

size_t ImageBytes(const Format& format, uint32_t width, uint32_t height) {
    return RowBytes(format, width) * height * (format.layout == Layout::Planes ? 3 : 1);
}

std::string Mismatch(const Format& format, const Image& image, uint64_t frame) {
    size_t agreed = 0;
    return FirstMismatch(format, image, frame, agreed);
}

std::string MismatchOfAnyFrame(const Format& format, const Image& image, unsigned& frame) {
    std::string closest;
    size_t most = 0;
    for (unsigned candidate = 0; candidate < 256; ++candidate) {
        size_t agreed = 0;
        std::string mismatch = FirstMismatch(format, image, candidate, agreed);
        // The lowest matching number wins. A colour image under four rows high has no ramp, so if
        // it matches at all it matches as frame 0. Without a match, `frame` is left as it was.
        if (mismatch.empty()) {
            frame = candidate;
            return "";
        }
        // The first candidate is taken even with no agreeing pixels, so a failure has a message to
        // return; ties keep the lower number.
        if (closest.empty() || agreed > most) {
            closest = std::move(mismatch);
            most = agreed;
        }
    }
    return closest;
}

}  // namespace scenecheck
