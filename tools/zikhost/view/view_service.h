// view_service.h - what the live view's page asks for, one answer per request: the page itself,
// the newest frame as JPEG, the rates and histogram, the camera's features, writes and commands,
// stop and start, and the snapshot.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "tools/zikhost/host/channel_features.h"
#include "tools/zikhost/host/log_witness.h"
#include "tools/zikhost/view/http_server.h"
#include "tools/zikhost/view/live_frame.h"
#include "tools/zikhost/view/live_rates.h"
#include "tools/zikhost/view/view_access.h"
#include "tools/zikhost/view/view_page.h"

namespace zikhost {

class ViewService {
public:
    ViewService(const ViewAccess& access, const HostChannel& channel, std::string outDir, LiveFrame& live,
                LiveRates& rates);

    // Refuses, with a 403 and the reason, what the access check refuses; else answers.
    HttpReply Handle(const HttpRequest& request);
    // Whether the page asked to stop the acquisition.
    bool HoldAsked() const { return hold_.load(); }
    // The channel is set up and streaming: features are answered from now on (before, a read would
    // open the camera ahead of the setup, which opens it as a host's does).
    void OpenChannel();
    // A held acquisition's stop returned (`running` false) or its start did (true), or failed
    // with `failure`: the page's stop or start is answered now.
    void RunChanged(bool running, const std::string& failure);
    // The adapter's own counts of the run's frames, as its log tells them after a stop (it counts
    // received, complete and incomplete frames only when the acquisition stops).
    void AdapterCounted(const AdapterFrameCounts& counts);
    // The channel is about to be released: feature requests are answered as unavailable from now on.
    void CloseChannel();

private:
    // The answers, one a route of Handle's table.
    HttpReply Frame(const HttpRequest& request);
    HttpReply Status(const HttpRequest& request);
    HttpReply Features(const HttpRequest& request);
    HttpReply WriteFeature(const HttpRequest& request);
    HttpReply RunCommand(const HttpRequest& request);
    HttpReply Snapshot(const HttpRequest& request);
    HttpReply Acquisition(const HttpRequest& request);
    HttpReply PageFile(const ViewPageFile& file) const;  // the token filled in
    HttpReply NotOpen() const;                           // with channelMutex_ held
    // Asks for the acquisition running or stopped and waits until it is, the run ended, or a
    // later request asked otherwise; empty when it is as asked, else why not.
    std::string AskRun(bool run);
    // "running", "stopped", "ended", ... with runMutex_ held.
    std::string StateLocked() const;

    const ViewAccess& access_;
    const ChannelFeatures features_;
    const int32_t channel_;
    const std::string outDir_;
    LiveFrame& live_;
    LiveRates& rates_;
    std::atomic<bool> hold_{false};  // what the page asked for last
    // Guards what the acquisition is, as its stops and starts returned.
    std::mutex runMutex_;
    std::condition_variable runChanged_;
    bool running_ = false;  // set up and started, and not held
    bool ended_ = false;
    std::string runFailure_;
    AdapterFrameCounts adapterCounts_;  // as of the last stop; none before it
    // Held while a feature is used, so that the release waits for it.
    std::mutex channelMutex_;
    enum class ChannelState { kSettingUp, kOpen, kReleased } channelState_ = ChannelState::kSettingUp;
    std::mutex snapshotMutex_;
    int snapshots_ = 0;
};

}  // namespace zikhost
