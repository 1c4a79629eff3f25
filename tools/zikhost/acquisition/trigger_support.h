// trigger_support.h - whether the camera's trigger features can do a hardware trigger mode,
// asked before the setup: the adapter would set up what the camera has and then simply wait.
#pragma once

#include "tools/zikhost/acquisition/acquisition_options.h"
#include "tools/zikhost/host/channel_features.h"

namespace zikhost {

// UsageError naming the feature the camera lacks for `mode`; nothing for the other modes. Needs
// no open camera.
void RequireTriggerFeatures(const ChannelFeatures& features, GrabMode mode);
// The same for the entries of those features, which need the camera open: after the setup.
void RequireTriggerEntries(const ChannelFeatures& features, GrabMode mode);

}  // namespace zikhost
