// trigger_support.cpp - the trigger features a hardware mode needs.
//
// hw-auto turns the FrameStart trigger on (TriggerMode "On", with TriggerSelector on "FrameStart"
// when the camera has a selector); hw-semi turns the AcquisitionStart trigger on, which needs the
// selector's "AcquisitionStart" entry, and the adapter writes the selector only on a camera with
// TriggerSource.
#include "tools/zikhost/trigger_support.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tools/zikhost/run_failure.h"

namespace zikhost {

namespace {

bool HasEntry(const ChannelFeatures& features, const std::string& name, const std::string& entry) {
    const std::vector<std::string> entries = features.Entries(name);
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

}  // namespace

void RequireTriggerSupport(const ChannelFeatures& features, GrabMode mode) {
    if (!IsHardware(mode)) return;
    const std::string cannot = "the camera of channel " + std::to_string(features.Channel()) + " cannot do " +
                               ModeName(mode) + ": ";
    if (!features.Has("TriggerMode")) throw UsageError(cannot + "it has no TriggerMode feature, so no trigger at all");
    // The read opens the camera: a closed one has no available entries.
    std::string unused;
    features.Read("TriggerMode", unused);
    if (!HasEntry(features, "TriggerMode", "On")) throw UsageError(cannot + "its TriggerMode has no entry On");
    const bool selector = features.Has("TriggerSelector");
    if (mode == GrabMode::kHardwareAuto) {
        if (selector && !HasEntry(features, "TriggerSelector", "FrameStart"))
            throw UsageError(cannot + "its TriggerSelector has no FrameStart trigger (one frame per edge)");
        return;
    }
    if (!selector || !features.Has("TriggerSource"))
        throw UsageError(cannot + "it has no " + (selector ? "TriggerSource" : "TriggerSelector") +
                         ", so no AcquisitionStart trigger (one edge that starts the acquisition)");
    if (!HasEntry(features, "TriggerSelector", "AcquisitionStart"))
        throw UsageError(cannot + "its TriggerSelector has no AcquisitionStart trigger (one edge that starts the acquisition)");
}

}  // namespace zikhost
