// aravis_home.h - what the tests of the adapter on the Aravis home share: the home named before
// the adapter's first initialisation, and a status as the adapter's texts give it.
#pragma once

#include <string>

#include "platform/support/support.h"
#include "sdk/kvx_status.h"
#include "sdk/status_name.h"
#include "tests/harness/host_harness.h"

namespace harness {

// "Reason=NAME (CODE)" as the adapter's texts give a status, from the SDK's own list.
inline std::string Reason(KvxError_t status) {
    return std::string("Reason=") + StatusName(status) + " (" + std::to_string(status) + ")";
}

// KORVEX_HOME names the Aravis home before the adapter's first initialisation reads it.
struct AravisHome {
    AravisHome() { platform::SetEnvironment("KORVEX_HOME", KorvexHome("aravis").c_str()); }
};

}  // namespace harness
