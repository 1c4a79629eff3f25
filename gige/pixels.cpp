/*
 * Holds the table of pixel formats the simulator knows and what follows from it: lookup by name or
 * code, the size of an image, and drawing a frame. Both lookups return pointers into the one
 * static table, and DrawScene sizes its buffer with ImageBytes before the scene code fills it.
 */
#include "gige/pixels.h"

#include "scene/scene.h"

namespace gvcam {

// In each code, bits 16 to 23 repeat the bits per pixel: 0x010C0006 has 0x0C, which is 12. A new
// row must keep the two in step.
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
    // Null means an unknown name, so callers check before use.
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
    // Rounds up per line, before multiplying: 5 pixels of 12 bits are 60 bits, so 8 bytes a line
    // and 16 for two lines, where rounding the whole would give 15.
    return (line_bits + 7) / 8 * height;
}

void DrawScene(const PixelFormat& format, uint32_t width, uint32_t height, uint64_t frame, std::vector<uint8_t>& out) {
    // Resizing comes first, as the fill writes through a bare pointer and relies on the size
    // passed with it.
    out.resize(ImageBytes(format, width, height));
    scene::Fill(out.data(), out.size(), scene::Frame{width, height, format.code, frame});
}

}  // namespace gvcam
