// error_text.cpp - the host's error text buffer.
#include "adapter/error_text.h"

#include <cstdarg>
#include <cstdio>

// Turns vsnprintf's result, the length of the uncut text, into the length really stored: with size
// 8, a 12-character text returns 7.
int FormatErrorText(char* buffer, size_t size, const char* format, ...) {
    if (!buffer || size == 0) return -1;
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    if (length < 0) {
        buffer[0] = '\0';
        return -1;
    }
    return length < static_cast<int>(size) ? length : static_cast<int>(size) - 1;
}
