// adapter_log.h - the optional trace log under the all-users documents folder.
#pragma once

#include "platform/abi.h"

// Decides from the registry switch whether the log is written and, if so, opens it afresh.
// A log folder that cannot be created raises std::filesystem::filesystem_error.
void InitLog();

// Appends one entry: "[hh:mm:ss:mmm Lnnnnn] " and the formatted message (at most 1023
// characters). Does nothing while no log is open.
void AdapterLog(unsigned line, const char* format, ...) PLATFORM_PRINTF_FORMAT(2, 3);

void CloseLog();
