// scene.cpp - the scene laid into each pixel format's layout, a row at a time.
#include "scene/scene.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace scene {

void FillPattern(uint8_t* bytes, uint64_t count, uint64_t frame) {
    // One block computed, then copied from there on: byte by byte the fill would be what limits a
    // camera running free; this way it goes at memory speed.
    constexpr uint64_t kBlock = 4096;  // whole periods of the pattern, which repeats every 256 bytes
    const uint64_t first = std::min(count, kBlock);
    for (uint64_t i = 0; i < first; ++i) bytes[i] = PatternByte(frame, i);
    for (uint64_t done = first; done < count; done += kBlock)
        std::memcpy(bytes + done, bytes, static_cast<size_t>(std::min(kBlock, count - done)));
}

namespace {

// A PFNC code carries the bits one pixel occupies in its bits 16 to 23.
constexpr uint32_t BitsPerPixel(uint32_t pixelFormat) { return (pixelFormat >> 16) & 0xFF; }

enum class Content { Mono, Bayer, Rgb, Bgr, Rgba, Bgra, Yuyv, Uyvy };
// How samples of `depth` bits lie in a row: one byte each, 16-bit little-endian containers,
// packed least significant bit first (the "p" formats), or two in three bytes (GigE Vision's
// "10Packed" and "12Packed": bytes 0 and 2 the high 8 bits, byte 1 the low bits of both, the
// first sample's from bit 0 and the second's from bit 4).
enum class Layout { Byte, Word, PackedLsb, PackedPair };

struct Format {
    uint32_t code;
    Content content;
    Layout layout;
    uint32_t depth;
    // Bayer: which colour (0 red, 1 green, 2 blue) sits at (even x, even y), (odd, even),
    // (even, odd), (odd, odd).
    uint8_t cfa[4];
};

constexpr uint8_t kRG[4] = {0, 1, 1, 2}, kGR[4] = {1, 0, 2, 1}, kGB[4] = {1, 2, 0, 1}, kBG[4] = {2, 1, 1, 0};

// clang-format off
// One order's mosaics, by their PFNC codes: 8, 10, 12 and 16 bits, 10p, 12p, 12Packed.
#define SCENE_BAYER(cfa, c8, c10, c12, c16, c10p, c12p, c12Packed)                                     \
    {(c8), Content::Bayer, Layout::Byte, 8, {(cfa)[0], (cfa)[1], (cfa)[2], (cfa)[3]}},               \
    {(c10), Content::Bayer, Layout::Word, 10, {(cfa)[0], (cfa)[1], (cfa)[2], (cfa)[3]}},             \
    {(c12), Content::Bayer, Layout::Word, 12, {(cfa)[0], (cfa)[1], (cfa)[2], (cfa)[3]}},             \
    {(c16), Content::Bayer, Layout::Word, 16, {(cfa)[0], (cfa)[1], (cfa)[2], (cfa)[3]}},             \
    {(c10p), Content::Bayer, Layout::PackedLsb, 10, {(cfa)[0], (cfa)[1], (cfa)[2], (cfa)[3]}},       \
    {(c12p), Content::Bayer, Layout::PackedLsb, 12, {(cfa)[0], (cfa)[1], (cfa)[2], (cfa)[3]}},       \
    {(c12Packed), Content::Bayer, Layout::PackedPair, 12, {(cfa)[0], (cfa)[1], (cfa)[2], (cfa)[3]}},

// Every format the scene is drawn in, by its PFNC code.
constexpr Format kFormats[] = {
    {0x01080001, Content::Mono, Layout::Byte, 8, {}},         // Mono8
    {0x01100003, Content::Mono, Layout::Word, 10, {}},        // Mono10
    {0x01100005, Content::Mono, Layout::Word, 12, {}},        // Mono12
    {0x01100025, Content::Mono, Layout::Word, 14, {}},        // Mono14
    {0x01100007, Content::Mono, Layout::Word, 16, {}},        // Mono16
    {0x010A0046, Content::Mono, Layout::PackedLsb, 10, {}},   // Mono10p
    {0x010C0047, Content::Mono, Layout::PackedLsb, 12, {}},   // Mono12p
    {0x010C0004, Content::Mono, Layout::PackedPair, 10, {}},  // Mono10Packed
    {0x010C0006, Content::Mono, Layout::PackedPair, 12, {}},  // Mono12Packed
    SCENE_BAYER(kGR, 0x01080008, 0x0110000C, 0x01100010, 0x0110002E, 0x010A0056, 0x010C0057, 0x010C002A)  // BayerGR
    SCENE_BAYER(kRG, 0x01080009, 0x0110000D, 0x01100011, 0x0110002F, 0x010A0058, 0x010C0059, 0x010C002B)  // BayerRG
    SCENE_BAYER(kGB, 0x0108000A, 0x0110000E, 0x01100012, 0x01100030, 0x010A0054, 0x010C0055, 0x010C002C)  // BayerGB
    SCENE_BAYER(kBG, 0x0108000B, 0x0110000F, 0x01100013, 0x01100031, 0x010A0052, 0x010C0053, 0x010C002D)  // BayerBG
    {0x02180014, Content::Rgb, Layout::Byte, 8, {}},          // RGB8
    {0x02180015, Content::Bgr, Layout::Byte, 8, {}},          // BGR8
    {0x02200016, Content::Rgba, Layout::Byte, 8, {}},         // RGBa8
    {0x02200017, Content::Bgra, Layout::Byte, 8, {}},         // BGRa8
    {0x02100032, Content::Yuyv, Layout::Byte, 8, {}},         // YUV422_8
    {0x0210003B, Content::Yuyv, Layout::Byte, 8, {}},         // YCbCr422_8
    {0x0210001F, Content::Uyvy, Layout::Byte, 8, {}},         // YUV422_8_UYVY
    {0x02100043, Content::Uyvy, Layout::Byte, 8, {}},         // YCbCr422_8_CbYCrY
};
#undef SCENE_BAYER
// clang-format on

const Format* FindFormat(uint32_t code) {
    for (const Format& format : kFormats)
        if (format.code == code) return &format;
    return nullptr;
}

constexpr Rgb kBars[7] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},    {0, 255, 255},
                          {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

bool InBars(uint32_t y, uint32_t height) { return static_cast<uint64_t>(y) * 4 < static_cast<uint64_t>(height) * 3; }

// An 8-bit level at the format's depth: 0 stays 0, 255 becomes the largest sample.
uint32_t Scale(uint8_t level, uint32_t depth) {
    const uint32_t max = (1u << depth) - 1;
    return (level * max + 127) / 255;
}

uint8_t Clamp(double value) { return static_cast<uint8_t>(std::min(255.0, std::max(0.0, value + 0.5))); }

// Full-range BT.601, the inverse of what the transform library reads.
void ToYuv(const Rgb& c, uint8_t& y, uint8_t& u, uint8_t& v) {
    const double luma = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    y = Clamp(luma);
    u = Clamp(128 + (c.b - luma) / 1.772);
    v = Clamp(128 + (c.r - luma) / 1.402);
}

// Writes the samples of one row into its bytes, as the layout packs them, never past `limit`
// bytes (the image may end inside its last row). The row starts zeroed.
class RowWriter {
public:
    RowWriter(uint8_t* row, uint64_t limit, const Format& format) : row_(row), limit_(limit), format_(format) {
        std::memset(row, 0, static_cast<size_t>(limit));
    }

    void Put(uint32_t sample) {
        switch (format_.layout) {
            case Layout::Byte: Set(index_, static_cast<uint8_t>(sample)); break;
            case Layout::Word:
                Set(2 * index_, static_cast<uint8_t>(sample));
                Set(2 * index_ + 1, static_cast<uint8_t>(sample >> 8));
                break;
            case Layout::PackedLsb:
                for (uint32_t b = 0; b < format_.depth; ++b) {
                    const uint64_t bit = index_ * format_.depth + b;
                    if ((sample >> b) & 1) Or(bit / 8, static_cast<uint8_t>(1u << (bit % 8)));
                }
                break;
            case Layout::PackedPair: {
                // Two samples in three bytes: bytes 0 and 2 their high 8 bits, byte 1 their low bits.
                const uint64_t pair = index_ / 2 * 3;
                const uint32_t lowBits = format_.depth - 8;
                const auto high = static_cast<uint8_t>(sample >> lowBits);
                const auto low = static_cast<uint8_t>(sample & ((1u << lowBits) - 1));
                if (index_ % 2 == 0) {
                    Set(pair, high);
                    Or(pair + 1, low);
                } else {
                    Or(pair + 1, static_cast<uint8_t>(low << 4));
                    Set(pair + 2, high);
                }
                break;
            }
        }
        ++index_;
    }

private:
    void Set(uint64_t at, uint8_t value) {
        if (at < limit_) row_[at] = value;
    }
    void Or(uint64_t at, uint8_t value) {
        if (at < limit_) row_[at] |= value;
    }

    uint8_t* row_;
    uint64_t limit_;
    const Format& format_;
    uint64_t index_ = 0;
};

uint32_t Component(const Rgb& c, uint8_t which) { return which == 0 ? c.r : which == 1 ? c.g : c.b; }

// Row y of the scene, in the order the layout stores its samples.
void MakeRow(const Format& format, const Frame& frame, uint32_t y, RowWriter& out) {
    const uint32_t width = frame.width;
    for (uint32_t x = 0; x < width; ++x) {
        if (format.content == Content::Mono) {
            out.Put(Scale(MonoLevel(x, y, frame.number), format.depth));
            continue;
        }
        const Rgb c = Colour(x, y, width, frame.height, frame.number);
        switch (format.content) {
            case Content::Bayer:
                out.Put(Scale(static_cast<uint8_t>(Component(c, format.cfa[(x & 1) + 2 * (y & 1)])), format.depth));
                break;
            case Content::Rgb:
            case Content::Rgba:
                out.Put(c.r);
                out.Put(c.g);
                out.Put(c.b);
                if (format.content == Content::Rgba) out.Put(255);
                break;
            case Content::Bgr:
            case Content::Bgra:
                out.Put(c.b);
                out.Put(c.g);
                out.Put(c.r);
                if (format.content == Content::Bgra) out.Put(255);
                break;
            case Content::Yuyv:
            case Content::Uyvy: {
                // A pair of pixels: each its own luma, the chroma of the first, U beside the first
                // luma and V beside the second.
                uint8_t luma, u, v;
                ToYuv(c, luma, u, v);
                uint8_t firstLuma;
                if (x % 2 == 1) ToYuv(Colour(x - 1, y, width, frame.height, frame.number), firstLuma, u, v);
                const uint8_t chroma = x % 2 == 0 ? u : v;
                out.Put(format.content == Content::Yuyv ? luma : chroma);
                out.Put(format.content == Content::Yuyv ? chroma : luma);
                break;
            }
            case Content::Mono: break;
        }
    }
}

// Rows that are equal share one key: the scene is made of few distinct rows, each made once per
// frame and then copied.
uint32_t RowKey(const Format& format, const Frame& frame, uint32_t y) {
    if (format.content == Content::Mono) return static_cast<uint8_t>(y + frame.number);
    return (InBars(y, frame.height) ? 0 : 2) + (y & 1);
}

}  // namespace

Rgb Colour(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint64_t frame) {
    if (InBars(y, height))
        return kBars[std::min<uint64_t>(6, static_cast<uint64_t>(x) * 7 / std::max<uint32_t>(width, 1))];
    const auto level = static_cast<uint8_t>(x + frame);
    return {level, level, level};
}

void Fill(uint8_t* bytes, uint64_t count, const Frame& frame) {
    const Format* format = FindFormat(frame.pixelFormat);
    if (format == nullptr || frame.width == 0) {
        FillPattern(bytes, count, frame.number);
        return;
    }
    const uint64_t rowBytes = (static_cast<uint64_t>(frame.width) * BitsPerPixel(frame.pixelFormat) + 7) / 8;
    // Where each distinct row was first written whole; later rows of its key are copied from
    // there. Nothing is allocated: a delivery thread that the system stops at process end must
    // not be holding the heap's lock, which the exiting thread still needs.
    constexpr uint64_t kNotYet = ~uint64_t{0};
    uint64_t firstRow[256];
    std::fill(std::begin(firstRow), std::end(firstRow), kNotYet);
    uint64_t done = 0;
    for (uint32_t y = 0; y < frame.height && done < count; ++y) {
        const uint32_t key = RowKey(*format, frame, y);
        const uint64_t n = std::min(rowBytes, count - done);
        if (firstRow[key] != kNotYet) {
            std::memcpy(bytes + done, bytes + firstRow[key], static_cast<size_t>(n));
        } else {
            RowWriter out(bytes + done, n, *format);
            MakeRow(*format, frame, y, out);
            if (n == rowBytes) firstRow[key] = done;
        }
        done += n;
    }
    if (done < count) std::memset(bytes + done, 0, static_cast<size_t>(count - done));
}

}  // namespace scene
