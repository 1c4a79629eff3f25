// initialization.h - the start of the adapter for channel 0.
#pragma once

#include "adapter/camera_table.h"
#include "binding/korvel_api_access.h"

namespace adapter {

// Opens the log, reports the environment, binds the SDK libraries, starts the SDK, enumerates
// the cameras and registers the exit handler. Runs under the API mutex.
void InitializeAdapter();

// Fills the camera table from the SDK's camera listing.
void EnumCameras(CKorvelAPIAccess& sdk, CAdapterData& table);

}  // namespace adapter
