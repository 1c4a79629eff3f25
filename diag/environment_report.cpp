// environment_report.cpp - start-up environment report.
//
// The elevation check, the adapter listing and the host identification arrive with their own
// work item; until then they report nothing and the adapter treats the host as not elevated
// and of the old trigger model, which no other behaviour depends on.
#include "diag/environment_report.h"

bool isProcessRunningAsAdmin() { return false; }

void listAdapters() {}

bool CheckTriggerModel() { return false; }
