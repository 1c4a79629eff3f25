// named_cameras.cpp - the cameras named by address, and what each says of itself.
#include "aravis/named_cameras.h"

#include <arv.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace kvxarv {

namespace {

std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

std::vector<std::string> NamedCameraAddresses() {
    const char* named = std::getenv(kCameraAddressesVariable);
    std::vector<std::string> addresses;
    if (named == nullptr) return addresses;
    std::string list(named);
    std::replace(list.begin(), list.end(), ',', ' ');
    std::istringstream in(list);
    for (std::string address; in >> address;)
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    return addresses;
}

bool IdentifyByAddress(const std::string& address, DeviceIdentity* identity) {
    // Aravis opens a GigE Vision camera by its address directly; no answer costs one time-out.
    ArvCamera* camera = arv_camera_new(address.c_str(), nullptr);
    if (camera == nullptr) return false;
    identity->id = address;
    identity->address = address;
    identity->vendor = Text(arv_camera_get_vendor_name(camera, nullptr));
    identity->model = Text(arv_camera_get_model_name(camera, nullptr));
    identity->serial = Text(arv_camera_get_device_serial_number(camera, nullptr));
    identity->protocol = arv_camera_is_gv_device(camera)   ? "GigEVision"
                         : arv_camera_is_uv_device(camera) ? "USB3Vision"
                                                           : "";
    g_object_unref(camera);
    return true;
}

}  // namespace kvxarv
