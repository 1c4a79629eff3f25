// host_text.h - texts into the host's 256-byte buffers.
#pragma once

#include "platform/abi.h"

namespace adapter {

// Copies `text` (null: the empty text) into a host buffer of kHostTextSize bytes, at most 255
// characters and the terminator. Reads no further into `text` than it copies, so a text of the
// SDK's that lacks its terminator is cut as well.
void CopyToHostText(char* buffer, const char* text);

// printf-style into a host buffer of kHostTextSize bytes; a longer text is cut.
void FormatHostText(char* buffer, const char* format, ...) PLATFORM_PRINTF_FORMAT(2, 3);

}  // namespace adapter
