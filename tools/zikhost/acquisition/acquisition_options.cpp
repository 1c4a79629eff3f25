// acquisition_options.cpp - the trigger modes' names and kinds.
#include "tools/zikhost/acquisition/acquisition_options.h"

namespace zikhost {

// Gives each trigger mode its printable name and tells the two hardware modes from the rest; a
// value outside the enum yields "?" and counts as not hardware.
const char* ModeName(GrabMode mode) {
    switch (mode) {
        case GrabMode::kManual: return "manual";
        case GrabMode::kFreeRun: return "freerun";
        case GrabMode::kHardwareAuto: return "hw-auto";
        case GrabMode::kHardwareSemiAuto: return "hw-semi";
    }
    return "?";
}

bool IsHardware(GrabMode mode) { return mode == GrabMode::kHardwareAuto || mode == GrabMode::kHardwareSemiAuto; }

}  // namespace zikhost
