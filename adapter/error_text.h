// error_text.h - bounded formatting of a failure text into the host's buffer.
#pragma once

#include <cstddef>

#include "platform/abi.h"

// printf-style into buffer of size bytes (terminator included); a longer text is cut.
// Returns the characters written, or -1 when formatting failed or there is no buffer.
int FormatErrorText(char* buffer, size_t size, const char* format, ...) PLATFORM_PRINTF_FORMAT(3, 4);
