// sim_timing.h - how fast a simulated camera makes its frames, from its definition and the
// features that set its timing ("AcquisitionFrameRate", "AcquisitionFrameRateEnable",
// "ExposureTime" or "ExposureTimeAbs"), and what "ResultingFrameRate" reads.
#pragma once

#include <chrono>

#include "sim/model/sim_camera.h"

namespace kvxsim {

struct FrameTiming {
    bool perBuffer = false;                    // one frame for every buffer queued, at once
    std::chrono::nanoseconds period{0};        // free run: from one frame to the next
    std::chrono::nanoseconds triggerDelay{0};  // exposure and read-out: a trigger's frame comes then
};

// The camera's timing now.
FrameTiming TimingOf(Camera& camera);

// Sets the camera's "ResultingFrameRate" or "AcquisitionResultingFrameRate" (where it has one)
// to the rate its timing gives now.
void RefreshResultingFrameRate(Camera& camera);

}  // namespace kvxsim
