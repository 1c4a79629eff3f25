// host_session.cpp - loading the adapter, handing out and releasing channels.
#include "tools/zikhost/host_session.h"

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"
#include "tools/zikhost/adapter_call.h"
#include "tools/zikhost/run_failure.h"

namespace zikhost {

namespace {

// Owns a run's contact with the adapter library. The constructor chooses the SDK home and loads
// the library, HandOut asks once for channels in ascending order, Use picks one and marks it, and
// Release gives them back. These steps share `channels_`, whose descriptors hold the release
// functions the adapter supplied, so the library must stay loaded until Release is done.
void Note(bool verbose, const std::string& text) {
    if (verbose) std::fprintf(stderr, "zikhost: %s\n", text.c_str());
}

}  // namespace

HostSession::HostSession(const SessionSettings& settings)
    : home_(ChooseSdkHome(settings.sdkHomeOption)), adapterPath_(settings.adapterPath), verbose_(settings.verbose) {
    Note(verbose_, "adapter: " + adapterPath_);
    if (home_.path.empty()) {
        Note(verbose_, "SDK home: none (KORVEX_HOME is not set)");
    } else {
        Note(verbose_, "SDK home: " + home_.path + " (" + home_.origin + ")");
        platform::SetEnvironment("KORVEX_HOME", home_.path.c_str());
    }
    adapter_ = std::make_unique<AdapterLibrary>(adapterPath_);
    if (!adapter_->Loaded())
        throw AdapterFailure("cannot load the adapter " + adapterPath_ + " (or it lacks GetVideoChannel)");
}

HostSession::~HostSession() {
    ReleaseAll();
    adapter_.reset();
}

void HostSession::HandOut(int32_t last) {
    if (handedOut_) return;
    handedOut_ = true;
    // Channel 0 starts the adapter, and with it the log: a log file not written by this start
    // is an earlier run's.
    const LogFileStamp logBefore;
    for (int32_t id = 0; id <= last; ++id) {
        HostChannel channel;
        channel.id = id;
        channel.descriptor.layoutLevel = kBaseLayoutLevel + 1;  // the extended slots too
        const CallOutcome outcome = Attempt([&](char* errorText) {
            return static_cast<uint32_t>(adapter_->GetVideoChannel(errorText, id, &channel.descriptor));
        });
        if (id == 0) NoteLogLocation(logBefore.WrittenSince());
        if (!outcome.Succeeded()) {
            if (id == 0) ExplainEmptyHandOut(outcome.text, logBefore.WrittenSince());
            return;
        }
        channel.handOutText = outcome.text;
        channels_.push_back(channel);
    }
}

void HostSession::NoteLogLocation(bool logWritten) const {
    const std::string path = AdapterLibrary::LogPath();
    if (logWritten)
        Note(verbose_, "adapter log: " + path);
    else
        Note(verbose_, "adapter log: switched off (it would be " + path + ")");
}

void HostSession::ExplainEmptyHandOut(const std::string& adapterText, bool logWritten) const {
    std::vector<std::string> log;
    const bool logRead = logWritten && ReadAdapterLog(log);
    const std::string why = ExplainNoChannel(home_, adapterText, log, logRead);
    if (!why.empty()) throw AdapterFailure(why);
}

HostChannel& HostSession::Use(int32_t id) {
    HandOut(id);
    auto found = std::find_if(channels_.begin(), channels_.end(), [id](const HostChannel& c) { return c.id == id; });
    if (found == channels_.end())
        throw UsageError("there is no channel " + std::to_string(id) + ": the adapter hands out " +
                         std::to_string(channels_.size()) + " channel(s); see \"zikhost list\"");
    if (!found->Usable())
        throw AdapterFailure("channel " + std::to_string(id) + " is not usable: " +
                             (found->handOutText.empty() ? "its camera could not be opened" : found->handOutText));
    found->used = true;
    return *found;
}

void HostSession::ReleaseAll() {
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
        const LogFileStamp logBefore;
        const CallOutcome outcome = Attempt([&](char* errorText) { return release(errorText, id); });
        if (outcome.Succeeded()) {
            released = true;
            if (!outcome.text.empty()) Warn(outcome.text);
            continue;
        }
        // After a release that left no camera open the adapter has shut down, and with it
        // every channel: the rest need no release.
        if (released) {
            Note(verbose_, "the adapter shut down with the release before channel " + std::to_string(id));
            break;
        }
        Warn(outcome.text.empty() ? SilentFailureText("ReleaseVideoChannel", outcome.result) : outcome.text);
    }
    channels_.clear();
}

}  // namespace zikhost
