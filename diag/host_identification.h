// host_identification.h - which program loaded the adapter, and the trigger model its version implies.
#pragma once

#include "platform/platform.h"

namespace adapter {

// Logs the calling program and its file version; true for the new trigger model. Never fails:
// a program without a readable version counts as old.
bool CheckTriggerModel();

// Hosts from file version 2.3.0.14 on use the new trigger model.
bool UsesNewTriggerModel(const platform::FileVersion& version);

}  // namespace adapter
