// free_run.h - cameras running free through the host's door: one host thread per channel polls
// GetImageStatus and fetches with GetImageAttributes and GetImage for a bounded time.
//
// The host threads poll before the cameras start. At the end each camera is stopped on its own
// (through the SDK, as a camera whose acquisition ends) while the hosts still fetch, every frame
// still in a callback arrives, and the hosts fetch what waits in the adapter's queue before the
// acquisition is stopped through the host's door: so every produced frame is either received or
// missing, and none is merely still on its way.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/adapter_door.h"

namespace bench {

struct FreeRunCounts {
    uint64_t produced = 0;
    uint64_t received = 0;
    uint64_t receivedUnderLoad = 0;  // before the cameras were stopped
    // The simulator's reasons for the frames that never reached a host: made while no buffer was
    // queued, or overtaken while the camera's delivery thread came late.
    uint64_t lostNoBuffer = 0;
    uint64_t lostLate = 0;
    double loadSeconds = 0;
};

// One run over the door's channels, whose cameras are named `ids`; an empty text when it went
// through, else what failed.
std::string RunFreeCameras(AdapterDoor& door, const std::vector<std::string>& ids, size_t imageBytes,
                           std::chrono::milliseconds loadTime, FreeRunCounts& counts);

}  // namespace bench
