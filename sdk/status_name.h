// status_name.h - the SDK's names of its status codes, for log lines and host error texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/kvx_status.h"

// Never null; the text is static. A code outside the list is "Unknown Korvex Error".
const char* StatusName(int32_t status);
