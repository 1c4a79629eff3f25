// host_session.h - one host session per run: the adapter loaded by path, the channels handed out
// once (every channel-0 call starts the adapter afresh), every channel released at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/video_channel_descriptor.h"
#include "tools/adapter_loader.h"
#include "tools/zikhost/host/log_witness.h"
#include "tools/zikhost/host/sdk_home.h"

namespace zikhost {

struct SessionSettings {
    std::string adapterPath;
    std::string sdkHomeOption;  // --sdk-home, empty when not given
    // --camera-address: the Aravis SDK home's KVXARV_CAMERA_ADDRESSES, empty when not given
    std::string cameraAddresses;
    bool verbose = false;
};

struct HostChannel {
    int32_t id = 0;
    VideoChannelDescriptor descriptor{};
    std::string handOutText;  // what the hand-out left: the reason when the camera could not be opened
    bool used = false;        // used by this run's command: released last
    bool Usable() const { return descriptor.status == 0; }
};

// The highest channel index a session asks for: the adapter answers 1 long before.
constexpr int32_t kLastChannelAsked = 1023;

class HostSession {
public:
    // Chooses the SDK home, names it to the adapter through KORVEX_HOME, loads the adapter; an
    // adapter that is not there or cannot be loaded is an AdapterFailure that says which.
    explicit HostSession(const SessionSettings& settings);
    // Releases every channel still handed out, the used ones last, then unloads the adapter.
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Asks for channels 0, 1, ... through `last`, or until the adapter has no more. An SDK that
    // did not come up is an AdapterFailure that says why.
    void HandOut(int32_t last = kLastChannelAsked);
    const std::vector<HostChannel>& Channels() const { return channels_; }
    // The channel `id`, handed out first (through `id` only) and marked as used. UsageError for
    // an index the adapter has no channel for, AdapterFailure for a channel whose camera could
    // not be opened.
    HostChannel& Use(int32_t id);
    // Releases every channel handed out, the used ones last; the channels are gone afterwards.
    void Release();
    const SdkHome& Home() const { return home_; }
    const std::string& AdapterPath() const { return adapterPath_; }
    bool Verbose() const { return verbose_; }
    // Whether the start for channel 0 wrote the adapter's log; kUnknown before the hand-out.
    const LogWitness& Log() const { return log_; }
    // What to check when the adapter hands out no channel although its SDK started.
    std::string NoCameraAdvice() const;

private:
    void ExplainEmptyHandOut(const std::string& adapterText) const;

    SdkHome home_;
    std::string adapterPath_;
    bool verbose_ = false;
    bool handedOut_ = false;
    LogWitness log_;
    std::unique_ptr<AdapterLibrary> adapter_;
    std::vector<HostChannel> channels_;
};

}  // namespace zikhost
