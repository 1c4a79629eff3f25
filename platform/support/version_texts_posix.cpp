// version_texts_posix.cpp - ELF files carry no version resource, so no texts of one either.
#include "platform/support/version_texts.h"

namespace platform {

bool ReadVersionText(const std::string&, const char*, std::string&) { return false; }

}  // namespace platform
