// pixel_format_name.cpp - the names of the camera SDK's pixel format codes.
#include "sdk/pixel_format_name.h"

namespace {

struct PixelFormatRow {
    uint32_t code;
    const char* name;
};

#define KVX_PIXEL_FORMAT_ROW(name, code) {code, #name},
constexpr PixelFormatRow kPixelFormatRows[] = {KVX_PIXEL_FORMATS(KVX_PIXEL_FORMAT_ROW)};
#undef KVX_PIXEL_FORMAT_ROW

}  // namespace

const char* PixelFormatName(uint32_t pixelFormat) {
    for (const PixelFormatRow& row : kPixelFormatRows)
        if (row.code == pixelFormat) return row.name;
    return "Unknown pixel format";
}
