// aravis_home.h - what the tests of the adapter on the Aravis home share: the home named before
// the adapter's first initialisation, a status as the adapter's texts give it, and a capture
// started and ended on the home's own entry points.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/korvel_api_access.h"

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

// Starts a capture on the SDK's entry points as the adapter's start does: every record announced,
// the capture started, every record queued with `callback`, "AcquisitionStart" run. Call it
// inside ASSERT_NO_FATAL_FAILURE.
inline void StartSdkCapture(adapter::CKorvelAPIAccess& sdk, KvxHandle_t camera, std::vector<KvxFrame_t>& records,
                            KvxFrameCallback callback) {
    for (KvxFrame_t& record : records) ASSERT_EQ(sdk.KvxFrameAnnounce(camera, &record, kKvxFrameSize), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxCaptureStart(camera), KvxErrorSuccess);
    for (KvxFrame_t& record : records) ASSERT_EQ(sdk.KvxCaptureFrameQueue(camera, &record, callback), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
}

// Ends what StartSdkCapture began, as the adapter's stop and release do: "AcquisitionStop", the
// capture ended, the queue flushed, every record revoked, the camera closed, the SDK shut down.
inline void EndSdkCapture(adapter::CKorvelAPIAccess& sdk, KvxHandle_t camera) {
    EXPECT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStop"), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxCaptureEnd(camera), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxCaptureQueueFlush(camera), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxFrameRevokeAll(camera), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxCameraClose(camera), KvxErrorSuccess);
    sdk.KvxShutdown();
}

}  // namespace harness
