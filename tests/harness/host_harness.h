// host_harness.h - a test host: loads the adapter by path, owns descriptors and text buffers,
// reads the adapter's log back and talks to the simulated SDK loaded in the same process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/video_channel_descriptor.h"
#include "sim/sim_control_library.h"
#include "tools/adapter_loader.h"

namespace harness {

std::string BinDirectory();
// The ready simulated SDK home, or one of its test variants ("no-chunk", "no-version").
std::string KorvexHome(const std::string& variant = "");
std::string JoinPath(const std::string& a, const std::string& b);

// A host's descriptor: 684 bytes followed by a guard area the adapter must never write.
class HostDescriptor {
public:
    explicit HostDescriptor(int32_t layoutLevel = 609);
    VideoChannelDescriptor* get() { return reinterpret_cast<VideoChannelDescriptor*>(bytes_); }
    VideoChannelDescriptor* operator->() { return get(); }
    bool GuardUntouched() const;
    static constexpr unsigned char kFill = 0xA5;

private:
    alignas(8) unsigned char bytes_[sizeof(VideoChannelDescriptor) + 64];
};

// A host's 256-byte text buffer (errorText, or a value, name or answer buffer), pre-filled so
// that "untouched" can be told, and followed by a guard area the adapter must never write.
class ErrorText {
public:
    ErrorText() { Reset(); }
    void Reset();
    bool Untouched() const;
    // A terminator within the 256 bytes, and the guard area as it was.
    bool TerminatedInside() const;
    std::string str() const;
    char* get() { return buffer_; }

private:
    char buffer_[kHostTextSize];
    char guard_[64];
};
using HostText = ErrorText;

// Per-test surroundings: KORVEX_HOME, a private documents folder and registry file on POSIX
// (the real ones under Windows, reset to "no keys"), a journal file for the simulator.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    const std::string& TempDir() const { return tempDir_; }
    std::string LogPath() const;
    bool LogExists() const;
    std::string RawLog() const;
    // Entries of the log without their prefix; line ends (CR LF on Windows) become "\n".
    std::vector<std::string> LogMessages() const;
    // Writes a simulator configuration file and names it in KVXSIM_CONFIG.
    std::string UseConfigFile(const std::string& json);
    std::string JournalPath() const;
    std::vector<std::string> JournalFileLines() const;

private:
    std::string tempDir_;
};

// The simulated SDK, loaded from the same path the adapter uses, so both share one instance.
// With the transform library's file name it controls that library (journal, faults) instead.
class SimControl {
public:
    explicit SimControl(const std::string& home = KorvexHome(), const char* libraryFile = platform::kSdkLibraryFile);
    ~SimControl();
    void LoadConfiguration(const std::string& json);
    void InjectFault(const char* entryPoint, const char* feature, int32_t status, int32_t times = -1);
    // Like InjectFault, but the first `skip` matching calls pass untouched.
    void InjectFaultAfter(int32_t skip, const char* entryPoint, const char* feature, int32_t status, int32_t times);
    std::vector<std::string> Journal() const;
    void ClearJournal();
    void AddCameraAfterNextCount(const std::string& cameraJson);
    // "RW", "RO", "WO" or "NA" for a camera's own feature, from now on (the SDK must be started).
    void SetFeatureAccess(const char* cameraId, const char* feature, const char* access);
    void ClearFaults();
    // What a camera feature holds, read past the journal (with `selectorEntry`: what that entry
    // of its selector holds); "<status>" when the simulator refuses.
    std::string ReadFeature(const std::string& cameraId, const char* feature,
                            const char* selectorEntry = nullptr) const;

    // The camera library only: a hardware edge on an input line, the frame counters, and feature
    // writes through the SDK's own entry points on the camera's handle (their status).
    int32_t FireLineEdge(const char* cameraId, const char* line, bool rising = true);
    KvxSimFrameCounters FrameCounters(const char* cameraId) const;
    // Where the camera's records are and whether its capture engine runs and it acquires.
    KvxSimCaptureState CaptureState(const char* cameraId) const;
    int32_t SetInt(const char* cameraId, const char* feature, int64_t value);
    int32_t SetEnum(const char* cameraId, const char* feature, const char* entry);

private:
    SimControlLibrary library_;
    const KvxSimControls& controls_ = library_.Controls();
    int32_t(PLATFORM_CALL* intSet_)(void*, const char*, int64_t) = nullptr;
    int32_t(PLATFORM_CALL* enumSet_)(void*, const char*, const char*) = nullptr;
};

// The adapter as a host sees it.
class AdapterHost {
public:
    explicit AdapterHost(const std::string& path = AdapterLibrary::DefaultPath());
    int32_t GetVideoChannel(int32_t channelID, HostDescriptor& descriptor);
    int32_t GetVideoChannel(int32_t channelID, VideoChannelDescriptor* descriptor);
    // With a text buffer of the caller's, for calls from threads of their own.
    int32_t GetVideoChannel(char* text, int32_t channelID, VideoChannelDescriptor* descriptor);
    // Calls the release callback a descriptor carries.
    uint32_t Release(HostDescriptor& descriptor, int64_t channelID);
    void Unload() { library_.Unload(); }
    ErrorText errorText;

private:
    AdapterLibrary library_;
};

// Lines of `lines` that contain `needle`.
size_t CountContaining(const std::vector<std::string>& lines, const std::string& needle);
// Index of the first line at or after `from` containing `needle`, or -1.
int FindLine(const std::vector<std::string>& lines, const std::string& needle, int from = 0);

}  // namespace harness

namespace harness {
// Expects every needle in a line of its own, in this order (other lines may come between).
void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& needles);
}  // namespace harness
