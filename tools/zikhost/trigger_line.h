// trigger_line.h - the edge a hardware trigger mode waits for.
//
// With the simulated SDK zikhost fires the edge itself, through the simulator's control
// interface in the same loaded library the adapter uses; with any other SDK the edge must come
// to the camera's trigger input, and zikhost only waits for the images.
#pragma once

#include <string>

#include "platform/abi.h"
#include "platform/platform.h"

namespace zikhost {

class TriggerLine {
public:
    // Looks for the simulator's control in the camera SDK library of `sdkHome`.
    explicit TriggerLine(const std::string& sdkHome);
    ~TriggerLine();
    TriggerLine(const TriggerLine&) = delete;
    TriggerLine& operator=(const TriggerLine&) = delete;

    bool Simulated() const { return fire_ != nullptr; }
    // Fires one edge on the trigger input of the camera at `cameraIndex` (the channel index);
    // false when the simulator refused it.
    bool Fire(int32_t cameraIndex, bool rising) const;

private:
    typedef int32_t(PLATFORM_CALL* Fire_t)(int32_t cameraIndex, int32_t rising);
    platform::ModuleHandle module_ = nullptr;
    Fire_t fire_ = nullptr;
};

}  // namespace zikhost
