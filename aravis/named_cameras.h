// named_cameras.h - cameras a user names by address (KVXARV_CAMERA_ADDRESSES) instead of letting
// Aravis find them by broadcast: routed cameras, and no second of waiting for answers.
#pragma once

#include <string>
#include <vector>

#include "aravis/camera.h"

namespace kvxarv {

// The environment variable that names the cameras, separated by commas or blanks.
constexpr const char* kCameraAddressesVariable = "KVXARV_CAMERA_ADDRESSES";

// The addresses named, in their order, each once; empty when the variable is unset or blank.
std::vector<std::string> NamedCameraAddresses();

// What the camera at `address` says of itself, read by opening it for a moment; false when
// nothing answers there. Its ID is the address, which opens it again without a broadcast.
bool IdentifyByAddress(const std::string& address, DeviceIdentity* identity);

}  // namespace kvxarv
