// shutdown.h - releasing channels, shutting the adapter down, and the exit handler.
#pragma once

#include "channel/camera_lifecycle.h"

namespace adapter {

// How a release and every close outside the exit handler word their failures.
extern const CloseMessages kReleaseMessages;

// Closes every camera the table still has open (flush, revoke, close) and ends the SDK start, so
// that a new initialisation can take the table's place. The old objects themselves stay until
// they are replaced.
void EndPreviousStart(const char* label);

// Stops the SDK, frees the camera table, releases both libraries and closes the log.
// Idempotent. Runs under the API mutex or from the exit handler.
void ShutdownAdapter();

// Registered by every initialisation; closes the cameras still open and shuts down at unload.
void Exit();

}  // namespace adapter
