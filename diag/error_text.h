// error_text.h - failure texts for the host's buffer, and the one way to report them.
#pragma once

#include <cstddef>

#include "host/video_channel_descriptor.h"
#include "platform/abi.h"

namespace adapter {

// printf-style into buffer of size bytes (terminator included); a longer text is cut.
// Returns the characters written, or -1 when formatting failed or there is no buffer.
int FormatErrorText(char* buffer, size_t size, const char* format, ...) PLATFORM_PRINTF_FORMAT(3, 4);

// Formats a failure into the host's errorText (when the host gave one) and logs the same text
// as one entry under `line`, the source line of the step that failed. Every failure a host is
// told about goes through here, by ReportFailure below.
void ReportFailureAt(unsigned line, char* errorText, const char* format, ...) PLATFORM_PRINTF_FORMAT(3, 4);

// The log entry names the line of the call, not one line of the reporting function.
#define ReportFailure(...) ReportFailureAt(__LINE__, __VA_ARGS__)

}  // namespace adapter
