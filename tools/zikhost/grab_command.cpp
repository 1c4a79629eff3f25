// grab_command.cpp - "zikhost grab": images from one channel into PNG files, the way a host
// acquires them: setup, start, poll, attributes, fetch, stop.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "adapter/host/common_params.h"
#include "adapter/host/image_attributes.h"
#include "tools/zikhost/adapter_call.h"
#include "tools/zikhost/commands.h"
#include "tools/zikhost/host_image.h"
#include "tools/zikhost/png_file.h"
#include "tools/zikhost/run_failure.h"
#include "tools/zikhost/trigger_line.h"

namespace zikhost {

namespace {

using Clock = std::chrono::steady_clock;

// This pause sits between two status polls, so an image is noticed about a millisecond after it is
// ready, plus whatever the system's sleep adds.
constexpr unsigned kPollMilliseconds = 1;
// Bytes after the image buffer that the adapter must leave alone.
constexpr size_t kGuardBytes = 64;
// The fill is a fixed non-zero pattern, so an adapter that zeroes memory past the image is noticed
// as well.
constexpr unsigned char kGuardFill = 0xA5;

bool IsHardware(GrabMode mode) { return mode == GrabMode::kHardwareAuto || mode == GrabMode::kHardwareSemiAuto; }

const char* ModeName(GrabMode mode) {
    switch (mode) {
        case GrabMode::kManual: return "manual";
        case GrabMode::kFreeRun: return "freerun";
        case GrabMode::kHardwareAuto: return "hw-auto";
        case GrabMode::kHardwareSemiAuto: return "hw-semi";
    }
    return "?";
}

// Turns the chosen mode into the adapter's two flags: manual sets neither, freerun only
// continuous, hw-semi only triggered, and hw-auto both. A negative exposure means none was asked
// for, so the descriptor's own exposure time is used; 0 is passed on as a real value. A full frame
// starts at 0,0 with the descriptor's width and height and ignores options.roi.
CommonParams SetupFor(const GrabOptions& options, const VideoChannelDescriptor& d) {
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

// One channel's acquisition, stopped again whatever happens between.
class Acquisition {
public:
    explicit Acquisition(const VideoChannelDescriptor& d) : d_(d), id_(d.channelID) {}
    ~Acquisition() {
        // Nothing to do unless Start succeeded and Stop has not been called. The slot is tested
        // here instead of through Need, because Need throws and an exception leaving a destructor
        // ends the program; for the same reason a failed stop becomes a warning.
        if (!started_ || !d_.StopAcquisition) return;
        const CallOutcome outcome = Attempt([&](char* e) { return d_.StopAcquisition(e, id_); });
        if (!outcome.Succeeded() || !outcome.text.empty())
            Warn(outcome.text.empty() ? SilentFailureText("StopAcquisition", outcome.result) : outcome.text);
    }
    Acquisition(const Acquisition&) = delete;
    Acquisition& operator=(const Acquisition&) = delete;

    void Setup(CommonParams params) {
        Require("SetupCommonParams", [&](char* e) { return Need(d_.SetupCommonParams, "SetupCommonParams")(e, id_, &params); });
    }
    void Start() {
        Require("StartAcquisition", [&](char* e) { return Need(d_.StartAcquisition, "StartAcquisition")(e, id_); });
        // Set only after the call succeeded, so a refused start is not followed by a stop.
        started_ = true;
    }
    void Stop() {
        // Cleared before the call: if the stop fails and Require throws, the destructor does not
        // try a second time.
        started_ = false;
        Require("StopAcquisition", [&](char* e) { return Need(d_.StopAcquisition, "StopAcquisition")(e, id_); });
    }

    // Polls until an image waits; false when none came before `deadline`.
    bool WaitForImage(Clock::time_point deadline) const {
        auto status = Need(d_.GetImageStatus, "GetImageStatus");
        while (true) {
            // Reset on every round, so a call that writes no status counts as an empty queue. The
            // answer is taken from this word alone; the call's result and text are not looked at.
            uint32_t word = kImageStatusEmpty;
            char unused[kHostTextSize] = {};
            status(unused, id_, &word);
            if (word == kImageStatusReady) return true;
            if (word == kImageStatusNoChannel)
                throw AdapterFailure("GetImageStatus: the adapter cannot be asked about channel " + std::to_string(id_));
            // Tested after the status, so the queue is asked at least once even when the deadline
            // has already passed.
            if (Clock::now() >= deadline) return false;
            platform::SleepMilliseconds(kPollMilliseconds);
        }
    }

    // The waiting image's description; false when the queue turned out empty.
    bool Describe(ImageAttributes& attributes) const {
        attributes = ImageAttributes{};
        // Set after the reset above, which would otherwise overwrite it; the struct's size goes to
        // the adapter with the call.
        attributes.layoutLevel = sizeof(ImageAttributes);
        uint32_t word = kImageStatusEmpty;
        Require("GetImageAttributes", [&](char* e) {
            return Need(d_.GetImageAttributes, "GetImageAttributes")(e, id_, &attributes, &word);
        });
        return word == kImageStatusReady;
    }

    // Fetches the image into `buffer` (its image bytes followed by a guard); false when the
    // queue turned out empty.
    bool Fetch(std::vector<unsigned char>& buffer) const {
        uint32_t word = kImageStatusEmpty;
        const CallOutcome outcome =
            Attempt([&](char* e) { return Need(d_.GetImage, "GetImage")(e, id_, buffer.data(), &word); });
        // Two signs count as failure: a non-zero result, or a zero result with the status word set
        // to failed. An empty queue is neither, and returns false so that the caller waits again.
        if (!outcome.Succeeded() || word == kImageStatusFailed)
            throw AdapterFailure(outcome.text.empty() ? SilentFailureText("GetImage", outcome.result) : outcome.text);
        if (!outcome.text.empty()) Warn(outcome.text);
        return word == kImageStatusReady;
    }

private:
    // Refers to the descriptor inside the session's channel list, so an Acquisition must be gone
    // before the session releases its channels.
    const VideoChannelDescriptor& d_;
    int64_t id_;
    bool started_ = false;
};

// The line the hardware trigger listens to, as the setup left it: the trigger selected last is the
// one that is on. Cameras without "TriggerSource" are wired to Line0.
std::string TriggerSource(const VideoChannelDescriptor& d) {
    char value[kHostTextSize] = {};
    const CallOutcome read = Attempt([&](char* e) { return Need(d.ReadValue, "ReadValue")(e, d.channelID, "TriggerSource", value); });
    const std::string source = TextOf(value, sizeof value);
    // A failed read is not an error here: it falls back to Line0, as does a successful read that
    // returned no text.
    return read.Succeeded() && !source.empty() ? source : "Line0";
}

std::string ImagePath(const GrabOptions& options, int32_t number) {
    char name[64];
    // Numbers are padded to four digits so that names sort in grab order: channel 0, image 7
    // becomes channel0-0007.png. From 10000 on the name simply grows by a digit.
    std::snprintf(name, sizeof name, "channel%d-%04d.png", options.channel, number);
    return (std::filesystem::path(options.outDir) / name).string();
}

void Progress(bool shown, int32_t done, int32_t count) {
    // The carriage return rewrites the same terminal line and leaves it open, so Grab prints a
    // newline before its timeout error and before the summary.
    if (shown) std::fprintf(stderr, "\rzikhost: grabbing: %d of %d image(s)", done, count);
}

std::string Seconds(double seconds) {
    char text[32];
    // Three significant digits without trailing zeros: 2.5 gives "2.5" and 0.12345 gives "0.123".
    std::snprintf(text, sizeof text, "%.3g", seconds);
    return text;
}

void PrepareOutFolder(const std::string& folder) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    // An existing folder is no error for create_directories, so its return value is not used; the
    // second test confirms that a folder is really there.
    if (failed || !std::filesystem::is_directory(folder))
        throw UsageError("cannot make the folder " + folder + " for the images");
}

}  // namespace

int Grab(HostSession& session, const GrabOptions& options) {
    // Use throws for a missing or unusable channel, so nothing is created on disk in that case.
    // The reference stays valid during the grab because the session fills its channel list only
    // once.
    const VideoChannelDescriptor& d = session.Use(options.channel).descriptor;
    PrepareOutFolder(options.outDir);
    const TriggerLine line(session.Home().path);
    if (IsHardware(options.mode) && !line.Simulated())
        std::fprintf(stderr, "zikhost: waiting for %s edges on the camera's trigger line (at most %s s each)\n",
                     options.risingEdge ? "rising" : "falling", Seconds(options.timeout).c_str());

    Acquisition acquisition(d);
    acquisition.Setup(SetupFor(options, d));
    // Read after Setup, because the setup decides which trigger is on and therefore which line is
    // reported.
    const std::string source = IsHardware(options.mode) ? TriggerSource(d) : std::string();
    const bool showProgress = platform::IsTerminal(stderr);
    const Clock::time_point begin = Clock::now();
    // Keeps the warning below to one per run; hw-auto fires an edge for every image and would
    // repeat it each time.
    bool firedNothingNoted = false;
    auto fireEdge = [&] {
        if (!line.Simulated()) return;
        // A negative answer is a refusal and ends the grab. Zero only warns: the loop still waits
        // for an image and reports the timeout if none comes.
        const int32_t fired = line.Fire(options.channel, source, options.risingEdge);
        if (fired < 0)
            throw AdapterFailure("the simulated SDK refused to fire " + source + " of channel " +
                                 std::to_string(options.channel));
        if (fired == 0 && !firedNothingNoted) {
            firedNothingNoted = true;
            Warn("the " + std::string(options.risingEdge ? "rising" : "falling") + " edge on " + source +
                 " started no trigger of the simulated camera");
        }
    };

    // The first start serves every mode and comes before any edge, so the camera is already
    // acquiring when the edge is fired. Only manual mode starts again, from the second image on.
    acquisition.Start();
    if (options.mode == GrabMode::kHardwareSemiAuto) fireEdge();  // one edge starts the acquisition
    std::vector<unsigned char> buffer;
    std::string first, last;
    for (int32_t number = 1; number <= options.count;) {
        if (number > 1 && options.mode == GrabMode::kManual) acquisition.Start();  // one image per start
        if (options.mode == GrabMode::kHardwareAuto) fireEdge();                   // one image per edge
        // Each image gets the full timeout, counted from after its start or edge. The inner loop
        // keeps this deadline when it retries after an empty queue. The cast is needed because a
        // duration in double does not convert implicitly to the clock's integer ticks.
        const Clock::time_point deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeout));
        ImageAttributes attributes;
        bool fetched = false;
        while (!fetched) {
            if (!acquisition.WaitForImage(deadline)) {
                if (showProgress) std::fprintf(stderr, "\n");
                throw AdapterFailure("no image arrived within " + Seconds(options.timeout) + " s on channel " +
                                     std::to_string(options.channel) + " (mode " + ModeName(options.mode) + ", " +
                                     std::to_string(number - 1) + " of " + std::to_string(options.count) +
                                     " image(s) so far)");
            }
            if (!acquisition.Describe(attributes)) continue;
            // Worked out anew for each image from its own attributes, so the buffer follows a
            // change of type or size. Zero bytes marks a type that cannot be saved.
            const size_t bytes = HostImageBytes(attributes.imageType, attributes.width, attributes.height);
            if (bytes == 0)
                throw AdapterFailure("the adapter delivers images of " + HostImageTypeName(attributes.imageType) +
                                     ", which zikhost cannot save");
            // Refills the whole buffer before every fetch, so the guard is intact even after a
            // retry. An image of 1000 bytes gets 1064, and bytes 1000 to 1063 must still hold the
            // fill afterwards.
            buffer.assign(bytes + kGuardBytes, kGuardFill);
            fetched = acquisition.Fetch(buffer);
            for (size_t i = bytes; fetched && i < buffer.size(); ++i)
                if (buffer[i] != kGuardFill)
                    throw AdapterFailure("GetImage wrote past the " + std::to_string(bytes) + " bytes of a " +
                                         std::to_string(attributes.width) + " x " + std::to_string(attributes.height) +
                                         " " + HostImageTypeName(attributes.imageType) + " image");
        }
        const std::string path = ImagePath(options, number);
        if (!WritePng(path, ToPngPixels(attributes.imageType, attributes.width, attributes.height, buffer.data())))
            throw AdapterFailure("cannot write " + path);
        if (first.empty()) first = path;
        last = path;
        Progress(showProgress, number, options.count);
        ++number;
    }
    // Taken before the stop, so the time covers starting, waiting, fetching and writing the PNG
    // files but not the shutdown. The printed rate is therefore that of the whole loop: 10 images
    // in 2.5 s are 4.0 frames per second.
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    // Stopped explicitly so that a failure ends the command with an error; the destructor would
    // only warn. The images are already on disk by then.
    acquisition.Stop();
    if (showProgress) std::fprintf(stderr, "\n");

    std::printf("channel %d: %d image(s) in %.3f s (%.1f frames per second), mode %s\n", options.channel,
                options.count, elapsed, elapsed > 0 ? options.count / elapsed : 0.0, ModeName(options.mode));
    std::printf("written: %s%s%s\n", first.c_str(), options.count > 1 ? " ... " : "",
                options.count > 1 ? last.c_str() : "");
    return kExitSuccess;
}

}  // namespace zikhost
