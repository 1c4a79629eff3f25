// pixel_format_name.h - the SDK's names of its pixel format codes, for the log.
#pragma once

#include <cstdint>

#include "sdk/kvx_pixel_format.h"

// Never null; the text is static. The whole code must match a row of the list: no bit field is
// masked and no family is guessed. Any other code is "Unknown pixel format".
const char* PixelFormatName(uint32_t pixelFormat);
