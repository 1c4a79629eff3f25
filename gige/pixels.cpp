#include "gige/pixels.h"

#include <algorithm>

namespace gvcam {

const std::vector<PixelFormat>& PixelFormats() {
    static const std::vector<PixelFormat> formats = {
        {"Mono8", 0x01080001, 8},    {"Mono10", 0x01100003, 16},       {"Mono10Packed", 0x010C0004, 12},
        {"Mono12", 0x01100005, 16},  {"Mono12Packed", 0x010C0006, 12}, {"Mono16", 0x01100007, 16},
        {"BayerRG8", 0x01080009, 8}, {"BayerGR8", 0x01080008, 8},      {"BayerGB8", 0x0108000A, 8},
        {"BayerBG8", 0x0108000B, 8}, {"RGB8", 0x02180014, 24},
    };
    return formats;
}

const PixelFormat* FindPixelFormat(const std::string& name) {
    for (const PixelFormat& format : PixelFormats()) {
        if (name == format.name) {
            return &format;
        }
    }
    return nullptr;
}

const PixelFormat* FindPixelFormat(uint32_t code) {
    for (const PixelFormat& format : PixelFormats()) {
        if (code == format.code) {
            return &format;
        }
    }
    return nullptr;
}

size_t ImageBytes(const PixelFormat& format, uint32_t width, uint32_t height) {
    // Packed lines hold two pixels in three bytes; a line of odd width ends in a half-filled pair.
    const size_t line_bits = static_cast<size_t>(width) * format.bits_per_pixel;
    return (line_bits + 7) / 8 * height;
}

namespace {

// The scene's brightness at a sensor position, on a scale of 0..65535.
uint32_t SceneLevel(uint32_t x, uint32_t y, uint32_t sensor_height, uint64_t frame) {
    if (y < sensor_height / 2) {
        return static_cast<uint32_t>((x + frame) & 0xFFu) * 257u;
    }
    const uint32_t bar = (x / 64) % 8;
    return 65535u - bar * 8191u;
}

}  // namespace

void DrawScene(const PixelFormat& format, uint32_t width, uint32_t height, uint32_t offset_x, uint32_t offset_y,
               uint64_t frame, std::vector<uint8_t>& out) {
    out.resize(ImageBytes(format, width, height));
    const size_t line_bytes = out.size() / std::max<uint32_t>(height, 1);
    const uint32_t sensor_height = offset_y + height;
    const uint32_t mono = format.code >> 24 == 0x01;
    for (uint32_t row = 0; row < height; ++row) {
        uint8_t* line = out.data() + row * line_bytes;
        const uint32_t y = offset_y + row;
        for (uint32_t column = 0; column < width; ++column) {
            const uint32_t level = SceneLevel(offset_x + column, y, sensor_height, frame);
            if (!mono) {  // RGB8: the ramp in red, its mirror in blue, the bars in green
                line[static_cast<size_t>(column) * 3 + 0] = static_cast<uint8_t>(level >> 8);
                line[static_cast<size_t>(column) * 3 + 1] =
                    static_cast<uint8_t>(y * 255u / std::max<uint32_t>(sensor_height, 1));
                line[static_cast<size_t>(column) * 3 + 2] = static_cast<uint8_t>(255u - (level >> 8));
                continue;
            }
            switch (format.bits_per_pixel) {
                case 8: line[column] = static_cast<uint8_t>(level >> 8); break;
                case 16: {
                    // Little-endian pixels, as GigE Vision sends them unless told otherwise; the unused high
                    // bits of Mono10 and Mono12 are zero.
                    const uint32_t significant = format.code == 0x01100003 ? 10 : format.code == 0x01100005 ? 12 : 16;
                    const uint32_t value = level >> (16 - significant);
                    line[static_cast<size_t>(column) * 2] = static_cast<uint8_t>(value & 0xFF);
                    line[static_cast<size_t>(column) * 2 + 1] = static_cast<uint8_t>(value >> 8);
                    break;
                }
                default: {  // two pixels in three bytes (GigE Vision's Mono10Packed, Mono12Packed)
                    const uint32_t significant = format.code == 0x010C0004 ? 10 : 12;
                    const uint32_t low_bits = significant - 8;
                    const uint32_t value = level >> (16 - significant);
                    const auto high = static_cast<uint8_t>(value >> low_bits);
                    const uint32_t low = value & ((1u << low_bits) - 1);
                    uint8_t* pair = line + static_cast<size_t>(column / 2) * 3;
                    if (column % 2 == 0) {
                        pair[0] = high;
                        pair[1] = static_cast<uint8_t>((pair[1] & 0xF0) | low);
                    } else {
                        pair[2] = high;
                        pair[1] = static_cast<uint8_t>((pair[1] & 0x0F) | (low << 4));
                    }
                    break;
                }
            }
        }
    }
}

}  // namespace gvcam
