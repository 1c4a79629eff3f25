// trigger_support.cpp - the trigger features a hardware mode needs.
//
// hw-auto turns the FrameStart trigger on (TriggerMode "On", with TriggerSelector on "FrameStart"
// when the camera has a selector); hw-semi turns the AcquisitionStart trigger on, which needs the
// selector's "AcquisitionStart" entry, and the adapter writes the selector only on a camera with
// TriggerSource.
#include "tools/zikhost/acquisition/trigger_support.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tools/zikhost/host/run_failure.h"

namespace zikhost {

namespace {

bool HasEntry(const ChannelFeatures& features, const std::string& name, const std::string& entry) {
    const std::vector<std::string> entries = features.Entries(name);
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

std::string Cannot(const ChannelFeatures& features, GrabMode mode) {
    return "the camera of channel " + std::to_string(features.Channel()) + " cannot do " + ModeName(mode) + ": ";
}

}  // namespace

void RequireTriggerFeatures(const ChannelFeatures& features, GrabMode mode) {
    if (!IsHardware(mode)) return;
    if (!features.Has("TriggerMode"))
        throw UsageError(Cannot(features, mode) + "it has no TriggerMode feature, so no trigger at all");
    if (mode == GrabMode::kHardwareSemiAuto && (!features.Has("TriggerSelector") || !features.Has("TriggerSource")))
        throw UsageError(Cannot(features, mode) + "it has no " +
                         (features.Has("TriggerSelector") ? "TriggerSource" : "TriggerSelector") +
                         ", so no AcquisitionStart trigger (one edge that starts the acquisition)");
}

void RequireTriggerEntries(const ChannelFeatures& features, GrabMode mode) {
    if (!IsHardware(mode)) return;
    if (!HasEntry(features, "TriggerMode", "On"))
        throw UsageError(Cannot(features, mode) + "its TriggerMode has no entry On");
    const bool selector = features.Has("TriggerSelector");
    if (mode == GrabMode::kHardwareAuto && selector && !HasEntry(features, "TriggerSelector", "FrameStart"))
        throw UsageError(Cannot(features, mode) + "its TriggerSelector has no FrameStart trigger (one frame per edge)");
    if (mode == GrabMode::kHardwareSemiAuto && !HasEntry(features, "TriggerSelector", "AcquisitionStart"))
        throw UsageError(Cannot(features, mode) +
                         "its TriggerSelector has no AcquisitionStart trigger (one edge that starts the acquisition)");
}

}  // namespace zikhost
