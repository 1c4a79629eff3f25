// environment_report.h - start-up facts about the host process for the log.
#pragma once

// True when the process token is elevated.
bool isProcessRunningAsAdmin();
// Lists the adapters registered under the host's adapter-kit key into the log.
void listAdapters();
// Logs the calling program and its version; true for the new trigger model.
bool CheckTriggerModel();
