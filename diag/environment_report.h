// environment_report.h - start-up facts about the host process for the log: its elevation and
// the adapters registered in the host's adapter kit.
#pragma once

#include "platform/platform.h"

namespace adapter {

// True when the process token is elevated, false when it is not or the question has no answer.
bool isProcessRunningAsAdmin();
// The same decision from an answer already had; logs why there is none (without a line end).
bool IsElevated(platform::Elevation answer);

// Lists the adapters registered under the host's adapter-kit key, with their string and
// 32-bit values, into the log.
void listAdapters();

}  // namespace adapter
