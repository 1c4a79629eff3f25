// adapter_door.cpp - the benchmarks' host: environment, the simulator's controls, the channels.
#include "bench/adapter_door.h"

#include <unistd.h>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "platform/support/registry_edit.h"
#include "platform/support/support.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

const char* const kLogSwitchKey = "SOFTWARE\\velmira\\ZIK\\AdapterKorvex";

// One buffer per thread, so host threads working on different channels at once don't overwrite
// each other's text; a thread's next call replaces it.
thread_local char t_errorText[kHostTextSize];

fs::path BuildFolder() { return fs::path(platform::ExecutableDirectory()).parent_path(); }

// Emptied before each call, so that a call which writes no text leaves "" and not the message of
// an earlier one.
char* FreshText() {
    t_errorText[0] = '\0';
    return t_errorText;
}

}  // namespace

// Process ID plus counter keep the folders of parallel runs, and of several doors in one process,
// apart. The variables are set before the registry write, so that the switch lands in this
// folder's own registry file.
DoorEnvironment::DoorEnvironment() {
    static std::atomic<unsigned> doors{0};
    folder_ =
        (fs::temp_directory_path() / ("velmira-bench-" + std::to_string(getpid()) + "-" + std::to_string(doors++)))
            .string();
    fs::create_directories(folder_);
    platform::SetEnvironment("KORVEX_HOME", (BuildFolder() / "korvex-home").string().c_str());
    platform::SetEnvironment("VELMIRA_COMMON_DOCUMENTS", (fs::path(folder_) / "documents").string().c_str());
    platform::SetEnvironment("VELMIRA_REGISTRY_FILE", (fs::path(folder_) / "registry.reg").string().c_str());
    platform::SetEnvironment("KVXSIM_CONFIG", nullptr);
    platform::SetEnvironment("KVXSIM_JOURNAL", nullptr);
    platform::SetEnvironment("KVXSIM_KEEP_SETTINGS", "0");
    // Without the switch the adapter logs: the figures are the adapter's with its log off.
    platform::RegistrySetDword(kLogSwitchKey, "EnableLog", 0);
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
DoorEnvironment::~DoorEnvironment() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

SimulatorControl::SimulatorControl()
    : library_((BuildFolder() / "korvex-home" / "bin" / platform::kSdkLibraryFile).string(), true) {
    if (!library_.Complete()) return;
    // Stays null when the library is incomplete, which is what Loaded() tests.
    commandRun_ = library_.Entry<decltype(commandRun_)>("KvxFeatureCommandRun");
    controls_.KvxSim_SetJournal(0);
}

SimulatorControl::~SimulatorControl() {
    if (library_.Complete()) controls_.KvxSim_SetJournal(1);
}

bool SimulatorControl::LoadConfiguration(const std::string& json) const {
    return controls_.KvxSim_LoadConfiguration(json.c_str()) == 0;
}

int32_t SimulatorControl::FireLineEdge(const char* cameraId, const char* line) const {
    return controls_.KvxSim_FireLineEdge(cameraId, line, 1);
}

// Zeroed first, because the call's result is dropped: counters it doesn't fill read as 0.
KvxSimFrameCounters SimulatorControl::FrameCounters(const char* cameraId) const {
    KvxSimFrameCounters counters = {};
    controls_.KvxSim_ReadFrameCounters(cameraId, &counters);
    return counters;
}

int32_t SimulatorControl::RunCameraCommand(const char* cameraId, const char* command) const {
    return commandRun_(controls_.KvxSim_CameraHandle(cameraId), command);
}

// Members are built in their declared order, so the environment is set before either library
// loads. A failure doesn't throw: it leaves failure_ set and an object whose destructor still
// cleans up.
AdapterDoor::AdapterDoor(const std::vector<harness::FrameCamera>& cameras) : library_(AdapterLibrary::DefaultPath()) {
    if (!simulator_.Loaded() || !library_.Loaded()) {
        failure_ = "the adapter or the simulated SDK did not load";
        return;
    }
    std::vector<harness::SimCamera> sims;
    for (const harness::FrameCamera& camera : cameras) sims.push_back(harness::ToSimCamera(camera));
    if (!simulator_.LoadConfiguration(harness::ConfigJson(sims))) {
        failure_ = "the simulator refused the configuration";
        return;
    }
    descriptors_.resize(cameras.size());
    started_.assign(cameras.size(), false);
    for (size_t i = 0; i < cameras.size(); ++i) {
        VideoChannelDescriptor& descriptor = descriptors_[i];
        // A null ReleaseVideoChannel marks a channel that was not handed out; the destructor skips
        // it.
        std::memset(&descriptor, 0, sizeof descriptor);
        descriptor.layoutLevel = 609;
        const int32_t channel = static_cast<int32_t>(i);
        char value[kHostTextSize];
        // The order matters: ReadValue comes from the descriptor that GetVideoChannel fills, so it
        // is called only after both the result and the status are 0. The width itself is not used.
        if (library_.GetVideoChannel(FreshText(), channel, &descriptor) != 0 || descriptor.status != 0 ||
            descriptor.ReadValue(FreshText(), channel, "Width", value) != 0) {
            failure_ = "channel " + std::to_string(i) + ": " + LastText();
            return;
        }
    }
}

// Channels stop before they are released, while the adapter is still loaded. The members then go
// in reverse order: adapter, simulator, and the folder last.
AdapterDoor::~AdapterDoor() {
    for (size_t i = 0; i < started_.size(); ++i)
        if (started_[i]) Stop(static_cast<int64_t>(i));
    for (size_t i = 0; i < descriptors_.size(); ++i)
        if (descriptors_[i].ReleaseVideoChannel)
            descriptors_[i].ReleaseVideoChannel(FreshText(), static_cast<int64_t>(i));
}

// Marked as started only on success, so the destructor stops just those. A channel out of range,
// negative ones included, throws from at().
bool AdapterDoor::Start(int64_t channel) {
    const bool started = Channel(channel).StartAcquisition(FreshText(), channel) == 0;
    if (started) started_.at(static_cast<size_t>(channel)) = true;
    return started;
}

// The mark is cleared before the call, so a stop that fails is not tried again by the destructor.
bool AdapterDoor::Stop(int64_t channel) {
    started_.at(static_cast<size_t>(channel)) = false;
    return Channel(channel).StopAcquisition(FreshText(), channel) == 0;
}

uint32_t AdapterDoor::ImageStatus(int64_t channel) {
    // Preset, so a call that writes no status counts as failed.
    uint32_t status = kImageStatusFailed;
    Channel(channel).GetImageStatus(FreshText(), channel, &status);
    return status;
}

uint32_t AdapterDoor::Attributes(int64_t channel, ImageAttributes& attributes, uint32_t& status) {
    return Channel(channel).GetImageAttributes(FreshText(), channel, &attributes, &status);
}

uint32_t AdapterDoor::Fetch(int64_t channel, void* destination, uint32_t& status) {
    return Channel(channel).GetImage(FreshText(), channel, destination, &status);
}

// strnlen bounds the read to the buffer even if no terminator was written.
std::string AdapterDoor::LastText() { return std::string(t_errorText, strnlen(t_errorText, sizeof t_errorText)); }

}  // namespace bench
