// host_text.cpp - bounded copies into the host's buffers.
#include "channel/host_text.h"

#include <cstring>

#include "adapter/host/video_channel_descriptor.h"

void CopyToHostText(char* buffer, const char* text) {
    const size_t length = text ? strnlen(text, kHostTextSize - 1) : 0;
    if (length > 0) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}
