// kvxc_control_exports.cpp - the control function only the camera library has.
#include "sim/kvxsim_control.h"
#include "sim/sim_sdk.h"
#include "sim/sim_entry_points.h"

// Lets a caller of the C interface schedule an extra camera for the simulated session and read a
// feature back as text. Both functions go through the one Sdk object and turn exceptions into a
// failure code, so that none crosses the C boundary. The camera calls in the same library work on
// that same session, so what is changed here shows up there.
extern "C" PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_AddCameraAfterNextCount(const char* cameraJson) {
    try {
        return kvxsim::Sdk::Get().AddCameraAfterNextCount(cameraJson);
    } catch (...) {
        return -1;
    }
}
