// kvxsim_listing_control.h - the camera library's control function that names a camera by its
// place in the SDK's listing.
//
// A host knows a camera only as a channel, that is by its place in the listing; the other
// control functions take the camera ID. Looked up by name like the rest (sim/kvxsim_control.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi.h"

extern "C" {

// Copies the ID of the camera at `index` of KvxCamerasList's order, terminated and cut to
// `size` bytes, into `id`. 0 on success; -1 while the SDK is not started, for an index outside
// the listing, or a null or empty buffer.
typedef int32_t(PLATFORM_CALL* KvxSim_ListedCameraId_t)(int32_t index, char* id, size_t size);

}  // extern "C"
