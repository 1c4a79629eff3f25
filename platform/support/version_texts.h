// version_texts.h - the texts of a file's version resource, for tests and tools that check what
// a user is shown of a shipped binary (Explorer's Details tab). The product itself reads only the
// fixed numbers (ReadFileVersion in platform.h).
#pragma once

#include <string>

namespace platform {

// The value `name` ("ProductVersion", "OriginalFilename", ...) of the string table that the
// resource's first translation names. False when the file has no such value, which on POSIX is
// every file.
bool ReadVersionText(const std::string& path, const char* name, std::string& text);

}  // namespace platform
