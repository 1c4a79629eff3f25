// adapter_log.h - the optional trace log under the all-users documents folder.
#pragma once

#include "platform/abi.h"

namespace adapter {

// Decides from the registry switch whether the log is written and, if so, opens it afresh. A log
// folder that cannot be created or a file that cannot be opened leaves the log off, said once on
// the debugger's output; nothing is thrown.
void InitLog();

// Appends one entry: "[hh:mm:ss:mmm Lnnnnn] " and the formatted message (at most 1023
// characters). Does nothing while no log is open. An entry that would take the file past its
// limit (1 GiB, or the lower VELMIRA_LOG_LIMIT) is replaced by one last line saying so, and the log
// takes nothing more until it is opened afresh.
void AdapterLog(unsigned line, const char* format, ...) PLATFORM_PRINTF_FORMAT(2, 3);

void CloseLog();

// From now on the log takes no lock: the process is ending and other threads may have been
// stopped while holding it. Only the exit handler calls this, and only at process end.
void LogAtProcessEnd();

}  // namespace adapter
