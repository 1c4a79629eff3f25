// The trigger mode the common parameter setup records in the channel's entry, which acquisition
// control reads later: the host cannot see it, so the channel operation is run here directly,
// on a camera of the simulated SDK.
#include <gtest/gtest.h>

#include "binding/image_transform_api_access.h"
#include "binding/korvel_api_access.h"
#include "channel/common_params_setup.h"
#include "host/common_params.h"
#include "tests/harness/host_harness.h"
#include "tests/harness/sim_configs.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

struct ModeRow {
    int32_t acqContinuous;
    int32_t acqTriggered;
    int32_t before;
    int32_t after;
};

TEST(TriggerMode, OnlyFlagsOfZeroAndOneChooseAMode) {
    // No log and no journal file: nothing of the machine is touched.
    harness::SimControl sim;
    harness::SimCamera camera;
    camera.streams = "plain";
    sim.LoadConfiguration(harness::ConfigJson({camera}));
    CKorvelAPIAccess sdk(harness::KorvexHome());
    ASSERT_TRUE(sdk.IsLoaded());
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    KvxCameraInfo info{};
    ASSERT_EQ(sdk.KvxCameraInfoQuery(camera.id.c_str(), &info, kKvxCameraInfoSize), KvxErrorSuccess);
    ChannelEntry entry;
    ASSERT_EQ(sdk.KvxCameraOpen(info.cameraId, KvxAccessModeFull, &entry.cameraHandle), KvxErrorSuccess);
    char errorText[kHostTextSize];
    CQLIImageTransformAPIAccess transform(harness::KorvexHome());
    FrameExchange frames(nullptr);
    const ChannelCall call{"SetupCommonParams", errorText, 0, 0, entry, info, sdk, transform, frames};

    const ModeRow rows[] = {
        {0, 0, kTriggerModeHardwareSemiAuto, kTriggerModeManual},
        {1, 0, kTriggerModeManual, kTriggerModeFreerun},
        {1, 1, kTriggerModeManual, kTriggerModeHardwareAuto},
        {0, 1, kTriggerModeManual, kTriggerModeHardwareSemiAuto},
        {2, 0, kTriggerModeHardwareAuto, kTriggerModeHardwareAuto},
        {0, 2, kTriggerModeFreerun, kTriggerModeFreerun},
        {-1, 1, kTriggerModeManual, kTriggerModeManual},
        {1, -1, kTriggerModeHardwareSemiAuto, kTriggerModeHardwareSemiAuto},
    };
    for (const ModeRow& row : rows) {
        CommonParams params{};
        params.exposure = 0.001;
        params.acqContinuous = row.acqContinuous;
        params.acqTriggered = row.acqTriggered;
        params.roiwidth = 640;
        params.roiheight = 480;
        entry.triggerMode = row.before;
        ApplyCommonParams(call, params);
        EXPECT_EQ(entry.triggerMode, row.after) << row.acqContinuous << ", " << row.acqTriggered;
    }
    EXPECT_EQ(sdk.KvxCameraClose(entry.cameraHandle), KvxErrorSuccess);
    sdk.KvxShutdown();
}

}  // namespace
