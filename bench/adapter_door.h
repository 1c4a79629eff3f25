// adapter_door.h - the adapter as a host reaches it, for the figures measured through its callbacks.
//
// The adapter is loaded by path from the program's folder with the simulated SDK home of the same
// build, its log switched off by the registry switch ("EnableLog"=0; on Linux in a .reg file of
// its own named by VELMIRA_REGISTRY_FILE). Every camera of the configuration is handed out as a
// channel, in order, and opened as a host opens it: by reading a feature.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/image_attributes.h"
#include "host/video_channel_descriptor.h"
#include "sim/sim_control_library.h"
#include "tests/harness/sim_configs.h"
#include "tools/adapter_loader.h"

namespace bench {

// The process environment the adapter and the simulator read: a folder of its own for the
// registry file and the documents (the log), the SDK home, no simulator journal file.
class DoorEnvironment {
public:
    DoorEnvironment();
    ~DoorEnvironment();
    DoorEnvironment(const DoorEnvironment&) = delete;
    DoorEnvironment& operator=(const DoorEnvironment&) = delete;

private:
    std::string folder_;
};

// The simulator's control functions the figures need, from the library the adapter loads. Its
// journal is switched off: the figures are the adapter's, not the simulator's record keeping.
class SimulatorControl {
public:
    SimulatorControl();
    ~SimulatorControl();
    SimulatorControl(const SimulatorControl&) = delete;
    SimulatorControl& operator=(const SimulatorControl&) = delete;

    bool Loaded() const { return commandRun_ != nullptr; }
    bool LoadConfiguration(const std::string& json) const;
    int32_t FireLineEdge(const char* cameraId, const char* line) const;
    KvxSimFrameCounters FrameCounters(const char* cameraId) const;
    // A command on the camera through the SDK's own entry point, past the adapter: the camera
    // itself stops, say.
    int32_t RunCameraCommand(const char* cameraId, const char* command) const;

private:
    SimControlLibrary library_;
    const KvxSimControls& controls_ = library_.Controls();
    int32_t(PLATFORM_CALL* commandRun_)(void*, const char*) = nullptr;
};

class AdapterDoor {
public:
    explicit AdapterDoor(const std::vector<harness::FrameCamera>& cameras);
    // Stops the channels it started, releases every channel and unloads the adapter.
    ~AdapterDoor();
    AdapterDoor(const AdapterDoor&) = delete;
    AdapterDoor& operator=(const AdapterDoor&) = delete;

    // Empty when every channel was handed out and opened; else what went wrong.
    const std::string& Failure() const { return failure_; }
    const SimulatorControl& Simulator() const { return simulator_; }

    // The host's calls on one channel, each with an error text of the calling thread's.
    bool Start(int64_t channel);
    bool Stop(int64_t channel);
    uint32_t ImageStatus(int64_t channel);
    uint32_t Attributes(int64_t channel, ImageAttributes& attributes, uint32_t& status);
    uint32_t Fetch(int64_t channel, void* destination, uint32_t& status);

    // The last error text of this thread's calls.
    static std::string LastText();

private:
    VideoChannelDescriptor& Channel(int64_t channel) { return descriptors_.at(static_cast<size_t>(channel)); }

    DoorEnvironment environment_;
    SimulatorControl simulator_;
    AdapterLibrary library_;
    std::vector<VideoChannelDescriptor> descriptors_;
    std::vector<bool> started_;
    std::string failure_;
};

}  // namespace bench
