// host_session.cpp - loading the adapter, handing out and releasing channels.
#include "tools/zikhost/host/host_session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/support/support.h"
#include "tools/zikhost/host/adapter_call.h"
#include "tools/zikhost/host/paths.h"
#include "tools/zikhost/host/run_failure.h"

namespace zikhost {

namespace {

void Note(bool verbose, const std::string& text) {
    if (verbose) std::fprintf(stderr, "zikhost: %s\n", text.c_str());
}

// The adapter library at `path`, or an AdapterFailure that tells a missing file from a file that
// is no adapter.
std::unique_ptr<AdapterLibrary> LoadAdapter(const std::string& path) {
    const std::string shown = ShownPath(path);
    std::error_code failed;
    if (!std::filesystem::exists(path, failed))
        throw AdapterFailure("the adapter " + shown + " does not exist (--adapter names the adapter library)");
    if (std::filesystem::is_directory(path, failed))
        throw AdapterFailure("the adapter " + shown + " is a folder, not an adapter library");
    auto adapter = std::make_unique<AdapterLibrary>(path);
    if (!adapter->Loaded()) throw AdapterFailure(shown + " is no adapter zikhost can use: " + adapter->Failure());
    return adapter;
}

}  // namespace

HostSession::HostSession(const SessionSettings& settings)
    : home_(ChooseSdkHome(settings.sdkHomeOption)), adapterPath_(settings.adapterPath), verbose_(settings.verbose) {
    Note(verbose_, "adapter: " + ShownPath(adapterPath_));
    if (home_.path.empty()) {
        Note(verbose_, "camera SDK: none chosen (KORVEX_HOME is not set)");
    } else {
        Note(verbose_, "camera SDK: " + ShownPath(home_.path) + " (" + home_.origin + ")");
        platform::SetEnvironment("KORVEX_HOME", home_.path.c_str());
    }
    // The Aravis SDK home lists exactly the cameras at these addresses, without a discovery; it
    // reads them when the adapter lists the cameras, so they are set before the adapter loads.
    if (!settings.cameraAddresses.empty()) {
        Note(verbose_, "camera addresses: " + settings.cameraAddresses + " (KVXARV_CAMERA_ADDRESSES)");
        platform::SetEnvironment("KVXARV_CAMERA_ADDRESSES", settings.cameraAddresses.c_str());
    }
    adapter_ = LoadAdapter(adapterPath_);
}

HostSession::~HostSession() {
    Release();
    adapter_.reset();
}

void HostSession::HandOut(int32_t last) {
    if (handedOut_) return;
    handedOut_ = true;
    // Channel 0 starts the adapter, and with it the log.
    const LogWatch watch;
    for (int32_t id = 0; id <= last; ++id) {
        HostChannel channel;
        channel.id = id;
        channel.descriptor.layoutLevel = kBaseLayoutLevel + 1;  // the extended slots too
        const CallOutcome outcome = Attempt([&](char* errorText) {
            return static_cast<uint32_t>(adapter_->GetVideoChannel(errorText, id, &channel.descriptor));
        });
        if (id == 0) {
            log_ = watch.Judge();
            Note(verbose_, "adapter log: " + log_.Described());
        }
        if (!outcome.Succeeded()) {
            if (id == 0) ExplainEmptyHandOut(outcome.text);
            return;
        }
        channel.handOutText = outcome.text;
        channels_.push_back(channel);
    }
}

void HostSession::ExplainEmptyHandOut(const std::string& adapterText) const {
    std::vector<std::string> log;
    const bool logRead = log_.Written() && ReadAdapterLog(log);
    const std::string why = ExplainNoChannel(home_, adapterText, log, logRead ? std::string() : log_.WhyUnread());
    if (!why.empty()) throw AdapterFailure(why);
}

std::string HostSession::NoCameraAdvice() const {
    return "the camera SDK in " + ShownPath(home_.path) + " (" + home_.origin +
           ") found no camera. Check that the camera is powered and connected and that KORVEX_HOME names the SDK it "
           "needs; the adapter's log " +
           (log_.Written() ? ShownPath(log_.path) : "(" + log_.Described() + ")") +
           " tells what the SDK did; a GigE Vision camera needs a network interface with an address in the camera's "
           "subnet and a firewall that lets its packets in";
}

HostChannel& HostSession::Use(int32_t id) {
    HandOut(id);
    auto found = std::find_if(channels_.begin(), channels_.end(), [id](const HostChannel& c) { return c.id == id; });
    if (found == channels_.end()) {
        if (channels_.empty()) throw UsageError("there is no channel " + std::to_string(id) + ": " + NoCameraAdvice());
        throw UsageError("there is no channel " + std::to_string(id) + ": the adapter hands out " +
                         std::to_string(channels_.size()) + " channel(s); see \"zikhost list\"");
    }
    if (!found->Usable())
        throw AdapterFailure("channel " + std::to_string(id) + " is not usable: " +
                             (found->handOutText.empty() ? "its camera could not be opened" : found->handOutText));
    found->used = true;
    return *found;
}

void HostSession::Release() {
    // The adapter shuts down when a release leaves no camera open; the channels this run opened
    // go last, so that the others are still released by a running adapter.
    std::vector<HostChannel*> order;
    for (HostChannel& channel : channels_)
        if (!channel.used) order.push_back(&channel);
    for (HostChannel& channel : channels_)
        if (channel.used) order.push_back(&channel);

    bool released = false;
    for (HostChannel* channel : order) {
        auto release = channel->descriptor.ReleaseVideoChannel;
        if (!release) continue;
        const int64_t id = channel->descriptor.channelID;
        const CallOutcome outcome = Attempt([&](char* errorText) { return release(errorText, id); });
        if (outcome.Succeeded()) {
            released = true;
            if (!outcome.text.empty()) Warn(outcome.text);
            continue;
        }
        // After a release that left no camera open the adapter has shut down, and with it
        // every channel: the rest need no release.
        if (released) {
            Note(verbose_, "the adapter shut down when its last open camera was released; channel " +
                               std::to_string(id) + " and any after it needed no release of their own");
            break;
        }
        Warn(outcome.text.empty() ? SilentFailureText("ReleaseVideoChannel", outcome.result) : outcome.text);
    }
    channels_.clear();
}

}  // namespace zikhost
