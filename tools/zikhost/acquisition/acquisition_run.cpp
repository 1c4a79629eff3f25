// acquisition_run.cpp - one run of frames: setup, settings, start, images, stop, release, summary.
#include "tools/zikhost/acquisition/acquisition_run.h"

#include <cstdio>
#include <cstdlib>

#include "platform/support/support.h"
#include "tools/zikhost/acquisition/stream_statistics.h"
#include "tools/zikhost/acquisition/trigger_line.h"
#include "tools/zikhost/acquisition/trigger_support.h"
#include "tools/zikhost/host/adapter_call.h"
#include "tools/zikhost/host/channel_features.h"
#include "tools/zikhost/host/feature_value.h"
#include "tools/zikhost/host/interrupt.h"
#include "tools/zikhost/host/log_witness.h"
#include "tools/zikhost/host/run_failure.h"

namespace zikhost {

namespace {

CommonParams SetupFor(const AcquisitionOptions& options, const VideoChannelDescriptor& d) {
    CommonParams params{};
    params.exposure = options.exposure >= 0 ? options.exposure : d.exposureTime;
    params.acqContinuous = options.mode == GrabMode::kFreeRun || options.mode == GrabMode::kHardwareAuto;
    params.acqTriggered = IsHardware(options.mode);
    params.acqTriggerLowToHigh = options.risingEdge;
    const Roi roi = options.fullFrame ? Roi{0, 0, d.width, d.height} : options.roi;
    params.roix = roi.x;
    params.roiy = roi.y;
    params.roiwidth = roi.width;
    params.roiheight = roi.height;
    return params;
}

// The line the hardware trigger listens to, as the setup left it: the trigger selected last is the
// one that is on. Cameras without "TriggerSource" are wired to Line0.
std::string TriggerSource(const ChannelFeatures& features) {
    std::string source;
    const CallOutcome read = features.Read("TriggerSource", source);
    return read.Succeeded() && !source.empty() ? source : "Line0";
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", seconds);
    return text;
}

// Every --set checked against its feature before the first is written.
std::vector<PreparedWrite> PrepareSettings(const ChannelFeatures& features, const std::vector<std::string>& settings) {
    std::vector<PreparedWrite> writes;
    for (const std::string& setting : settings) {
        const size_t equals = setting.find('=');
        writes.push_back(PrepareWrite(features, setting.substr(0, equals), setting.substr(equals + 1)));
    }
    return writes;
}

// The region the camera took, when it is not the one asked for (a region past the sensor's edge
// is cut or refused by the camera, not by zikhost): a warning with the values used.
void WarnOfRegion(const ChannelFeatures& features, const AcquisitionOptions& options, const VideoChannelDescriptor& d) {
    if (options.fullFrame) return;
    const char* const names[] = {"OffsetX", "OffsetY", "Width", "Height"};
    const int32_t asked[] = {options.roi.x, options.roi.y, options.roi.width, options.roi.height};
    std::string took;
    bool same = true;
    for (int i = 0; i < 4; ++i) {
        std::string value;
        if (!features.Read(names[i], value).Succeeded()) return;  // the camera does not tell
        took += (i ? "," : "") + value;
        same = same && value == std::to_string(asked[i]);
    }
    if (same) return;
    Warn("--roi " + std::to_string(asked[0]) + "," + std::to_string(asked[1]) + "," + std::to_string(asked[2]) + "," +
         std::to_string(asked[3]) + ": the camera took " + took + " (X,Y,W,H; its full frame is " +
         std::to_string(d.width) + " x " + std::to_string(d.height) + ")");
}

// A frame rate asked with --set that the camera cannot reach (its exposure and read-out cap it):
// a warning with the rate it will run at.
void WarnOfCappedRate(const ChannelFeatures& features, const std::vector<PreparedWrite>& settings) {
    for (const PreparedWrite& setting : settings) {
        if (setting.name != "AcquisitionFrameRate" && setting.name != "AcquisitionFrameRateAbs") continue;
        for (const char* resulting : {"ResultingFrameRate", "AcquisitionResultingFrameRate"}) {
            std::string value;
            if (!features.Read(resulting, value).Succeeded()) continue;
            const double asked = std::strtod(setting.text.c_str(), nullptr);
            const double runs = std::strtod(value.c_str(), nullptr);
            if (runs > 0 && runs < asked * 0.999)
                Warn(setting.name + " " + setting.asked + ": the camera runs at " + value + " frames/s (" + resulting +
                     "), which its exposure and read-out allow");
            return;
        }
    }
}

// Fires the simulated trigger line, warning once when an edge started nothing.
class EdgeSource {
public:
    EdgeSource(const TriggerLine& line, int32_t channel, std::string source, bool rising)
        : line_(line), channel_(channel), source_(std::move(source)), rising_(rising) {}
    void Fire() {
        if (!line_.Simulated()) return;
        const int32_t fired = line_.Fire(channel_, source_, rising_);
        if (fired < 0)
            throw AdapterFailure("the simulated SDK refused to fire " + source_ + " of channel " +
                                 std::to_string(channel_));
        if (fired == 0 && !noted_) {
            noted_ = true;
            Warn("the " + std::string(rising_ ? "rising" : "falling") + " edge on " + source_ +
                 " started no trigger of the simulated camera");
        }
    }

private:
    const TriggerLine& line_;
    int32_t channel_;
    std::string source_;
    bool rising_;
    bool noted_ = false;
};

// What the camera SDK counted of the stream, where it serves the counters by name (the Aravis
// SDK home does): read after the stop, before the release; empty when it serves none.
std::string SdkStreamCounts(const ChannelFeatures& features) {
    struct Counter {
        const char* feature;
        const char* what;
    };
    const Counter counters[] = {{"StreamMissingPackets", "missing packet(s)"},
                                {"StreamResentPackets", "resent packet(s)"},
                                {"StreamFailedFrames", "frame(s) given up"}};
    std::string line;
    for (const Counter& counter : counters) {
        std::string value;
        if (!features.Has(counter.feature) || !features.Read(counter.feature, value).Succeeded()) continue;
        line += (line.empty() ? "" : ", ") + value + " " + counter.what;
    }
    return line.empty() ? line : "camera SDK: " + line + " (its stream counters)";
}

enum class RunEnd { kDone, kInterrupted, kTimedOut };

constexpr unsigned kHoldPollMs = 10;  // how soon a held acquisition notices the start or Ctrl-C

}  // namespace

int RunAcquisition(HostSession& session, const AcquisitionOptions& options, const RunHooks& hooks) {
    CatchCtrlC();
    const HostChannel& channel = session.Use(options.channel);
    const VideoChannelDescriptor& d = channel.descriptor;
    const ChannelFeatures features(channel);
    RequireTriggerFeatures(features, options.mode);
    const std::vector<PreparedWrite> settings = PrepareSettings(features, options.settings);

    const TriggerLine line(session.Home().path);
    if (IsHardware(options.mode) && !line.Simulated())
        std::fprintf(stderr, "zikhost: waiting for %s edges on the camera's trigger line (at most %s s each)\n",
                     options.risingEdge ? "rising" : "falling", Seconds(options.timeout).c_str());

    // The setup opens the camera as a host's does (with the packet size negotiation); the checks
    // that need it open come after it, and every setting is checked before the first is written.
    Acquisition acquisition(d);
    acquisition.Setup(SetupFor(options, d));
    RequireTriggerEntries(features, options.mode);
    for (const PreparedWrite& setting : settings) CheckEntry(features, setting);
    for (const PreparedWrite& setting : settings) ApplyWrite(features, setting);
    WarnOfRegion(features, options, d);
    WarnOfCappedRate(features, settings);
    EdgeSource edges(line, options.channel, IsHardware(options.mode) ? TriggerSource(features) : std::string(),
                     options.risingEdge);

    const Clock::time_point begin = Clock::now();
    const Clock::time_point end =
        options.seconds > 0
            ? begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds))
            : Clock::time_point::max();
    const Clock::duration timeout =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeout));
    StreamStatistics statistics(begin);
    StatusLine status(options.channel, platform::IsTerminal(stderr), begin);
    RunEnd how = RunEnd::kDone;
    HostFrame frame;

    acquisition.Start();
    if (options.mode == GrabMode::kHardwareSemiAuto) edges.Fire();  // one edge starts the acquisition
    if (hooks.onStarted) hooks.onStarted();
    const auto holdAsked = [&] { return hooks.holdAsked && hooks.holdAsked(); };
    // The wait for an image ends at Ctrl-C, and at a hold: the stop comes at once, not after the
    // next image.
    const auto stopAsked = [&] { return CtrlCPressed() || holdAsked(); };
    // Reports the outcome of a held acquisition's stop or start, and lets a failure end the run.
    const auto changeRun = [&](bool running, const std::function<void()>& change) {
        try {
            change();
        } catch (const AdapterFailure& failure) {
            if (hooks.onRunning) hooks.onRunning(running, failure.what());
            throw;
        }
        if (hooks.onRunning) hooks.onRunning(running, std::string());
    };
    for (int64_t number = 1; options.count == 0 || number <= options.count; ++number) {
        // The end comes on time however many images wait: a camera faster than this host always
        // has the next one ready.
        if (Clock::now() >= end) break;
        const bool held = holdAsked();
        if (held) {
            changeRun(false, [&] {
                if (acquisition.Started()) acquisition.Stop();
            });
            while (hooks.holdAsked() && !CtrlCPressed() && Clock::now() < end) platform::SleepMilliseconds(kHoldPollMs);
            if (CtrlCPressed()) how = RunEnd::kInterrupted;
            if (CtrlCPressed() || Clock::now() >= end) break;
        }
        if (held)
            changeRun(true, [&] {
                acquisition.Start();
                if (options.mode == GrabMode::kHardwareSemiAuto) edges.Fire();
            });
        else if (number > 1 && options.mode == GrabMode::kManual)
            acquisition.Start();                                    // one image per start
        if (options.mode == GrabMode::kHardwareAuto) edges.Fire();  // one image per edge
        const Clock::time_point now = Clock::now();
        const Clock::time_point deadline = end - now < timeout ? end : now + timeout;
        const ImageWait waited = acquisition.NextImage(deadline, stopAsked, frame);
        if (waited == ImageWait::kStopAsked && !CtrlCPressed()) {
            --number;  // a hold: the next round stops
            continue;
        }
        if (waited == ImageWait::kTimedOut && deadline != end && hooks.waitThroughTimeouts) {
            --number;
            continue;
        }
        if (waited == ImageWait::kStopAsked) how = RunEnd::kInterrupted;
        if (waited == ImageWait::kTimedOut && deadline != end) how = RunEnd::kTimedOut;
        if (waited != ImageWait::kImage) break;
        statistics.Add(frame.bytes, frame.attributes.timestamp, Clock::now());
        hooks.onImage(frame, number);
        status.Update(statistics, Clock::now());
    }
    status.Finish();
    if (acquisition.Started()) acquisition.Stop();
    // The simulated camera's own account, to hold the lost frames zikhost counts against.
    KvxSimFrameCounters simulated{};
    const bool simulatedKnown = session.Verbose() && line.ReadCounters(options.channel, simulated);
    const std::string sdkCounts = SdkStreamCounts(features);
    if (hooks.beforeRelease) hooks.beforeRelease();
    session.Release();

    const AdapterFrameCounts counts = FrameCountsFromLog(session.Log(), options.channel);
    for (const std::string& text : SummaryLines(options.channel, ModeName(options.mode), statistics, counts,
                                                hooks.summaryNote ? hooks.summaryNote() : std::string()))
        std::printf("%s\n", text.c_str());
    if (!sdkCounts.empty()) std::printf("%s\n", sdkCounts.c_str());
    if (hooks.afterSummary) hooks.afterSummary();
    std::fflush(stdout);
    if (simulatedKnown)
        std::fprintf(stderr,
                     "zikhost: the simulated camera of channel %d: %llu frame(s) produced, %llu delivered, %llu "
                     "incomplete, %llu lost\n",
                     options.channel, static_cast<unsigned long long>(simulated.produced),
                     static_cast<unsigned long long>(simulated.delivered),
                     static_cast<unsigned long long>(simulated.incomplete),
                     static_cast<unsigned long long>(simulated.lost));

    if (how == RunEnd::kTimedOut)
        throw AdapterFailure(
            "no image arrived within " + Seconds(options.timeout) + " s on channel " + std::to_string(options.channel) +
            " (mode " + ModeName(options.mode) + ", " + std::to_string(statistics.Frames()) +
            (options.count > 0 ? " of " + std::to_string(options.count) : std::string()) + " image(s) so far)");
    if (how == RunEnd::kInterrupted) {
        std::fprintf(stderr, "zikhost: interrupted (Ctrl-C): the acquisition is stopped and the channel released\n");
        return kExitInterrupted;
    }
    return kExitSuccess;
}

}  // namespace zikhost
