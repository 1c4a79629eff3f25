// shutdown.h - releasing channels, shutting the adapter down, and the exit handler.
#pragma once

#include <cstdint>

// Closes the channel's camera with whatever handle its entry holds; on success the handle is
// emptied. Either outcome is logged under `label`.
void CloseCameraHandle(const char* label, uint32_t channel);

// Stops the SDK, frees the camera table, releases both libraries and closes the log.
// Idempotent. Runs under the API mutex or from the exit handler.
void ShutdownAdapter();

// Registered by every initialisation; closes the cameras still open and shuts down at unload.
void Exit();
