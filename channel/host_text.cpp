// host_text.cpp - bounded copies into the host's buffers.
#include "channel/host_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/video_channel_descriptor.h"

namespace adapter {

// The bound of kHostTextSize - 1 keeps one byte free for the terminator: a 300-character text
// gives length 255, and the zero goes to buffer[255].
void CopyToHostText(char* buffer, const char* text) {
    const size_t length = text ? strnlen(text, kHostTextSize - 1) : 0;
    if (length > 0) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

void FormatHostText(char* buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, kHostTextSize, format, arguments);
    va_end(arguments);
    // A negative length is a formatting failure, so the host gets an empty text.
    if (length < 0) buffer[0] = '\0';
}

}  // namespace adapter
