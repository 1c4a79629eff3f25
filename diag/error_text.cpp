// error_text.cpp - the host's error text buffer.
#include "diag/error_text.h"

#include <cstdarg>
#include <cstdio>

#include "diag/adapter_log.h"

namespace adapter {

namespace {

int FormatInto(char* buffer, size_t size, const char* format, va_list arguments) {
    if (!buffer || size == 0) return -1;
    const int length = std::vsnprintf(buffer, size, format, arguments);
    if (length < 0) {
        buffer[0] = '\0';
        return -1;
    }
    return length < static_cast<int>(size) ? length : static_cast<int>(size) - 1;
}

}  // namespace

int FormatErrorText(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = FormatInto(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

void ReportFailureAt(unsigned line, char* errorText, const char* format, ...) {
    // Formatted once; without a host buffer the log still gets the text, cut as the host's would be.
    char text[kHostTextSize];
    va_list arguments;
    va_start(arguments, format);
    const int length = FormatInto(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) text[0] = '\0';
    if (errorText) FormatErrorText(errorText, kHostTextSize, "%s", text);
    AdapterLog(line, "%s\n", text);
}

}  // namespace adapter
