// pixel_format_name.cpp - the names of the camera SDK's pixel format codes.
#include "sdk/pixel_format_name.h"

#include "sdk/code_names.h"

namespace {
constexpr CodeName<uint32_t> kPixelFormatRows[] = {KVX_PIXEL_FORMATS(KVX_CODE_NAME_ROW)};
}  // namespace

const char* PixelFormatName(uint32_t pixelFormat) {
    return NameOfCode(kPixelFormatRows, pixelFormat, "Unknown pixel format");
}
