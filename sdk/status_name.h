// status_name.h - the SDK's names of its status codes, for log lines and host error texts.
#pragma once

#include <cstdint>

// Never null; the text is static.
const char* StatusName(int32_t status);
