// trigger_support.h - whether the camera's trigger features can do a hardware trigger mode,
// asked before the setup: the adapter would set up what the camera has and then simply wait.
#pragma once

#include "tools/zikhost/acquisition_run.h"
#include "tools/zikhost/channel_features.h"

namespace zikhost {

// UsageError naming what the camera lacks for `mode`; nothing for the other modes.
void RequireTriggerSupport(const ChannelFeatures& features, GrabMode mode);

}  // namespace zikhost
