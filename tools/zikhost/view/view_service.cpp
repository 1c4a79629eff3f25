// view_service.cpp - the live view's answers.
#include "tools/zikhost/view/view_service.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "host/feature_types.h"
#include "tools/zikhost/host/feature_value.h"
#include "tools/zikhost/host/paths.h"
#include "tools/zikhost/host/run_failure.h"
#include "tools/zikhost/image/png_file.h"
#include "tools/zikhost/view/jpeg_encoder.h"
#include "tools/zikhost/view/view_page.h"

namespace zikhost {

namespace {

using nlohmann::json;

// How long a request for a newer frame waits before it takes the one there is.
constexpr std::chrono::milliseconds kFrameWait{1000};
// How long the page's stop or start waits for the acquisition to be so.
constexpr std::chrono::seconds kRunWait{10};

// Bytes that are not valid UTF-8, which text from a camera may hold, are replaced; with the
// library's default handler dump would throw instead.
HttpReply Json(const json& value, int status = 200) {
    return HttpReply{status, "application/json", value.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

HttpReply Text(int status, const std::string& text) { return HttpReply{status, "text/plain; charset=utf-8", text, {}}; }

// A missing parameter and an empty one look the same to the callers: both give an empty string.
std::string Field(const HttpRequest& request, const char* name) {
    const auto found = request.query.find(name);
    return found == request.query.end() ? std::string() : found->second;
}

json Outcome(bool ok, const std::string& text) { return json{{"ok", ok}, {"text", text}}; }

// How long the image may stand still before the status says so.
constexpr double kQuietSeconds = 2.0;

// The features that change the size of the camera's images (its payload).
bool ChangesImageSize(const std::string& name) {
    // Compared exactly, case included. Only these names make WriteFeature ask for a stop and a
    // start around the write.
    static const char* const kNames[] = {"Width",
                                         "Height",
                                         "PixelFormat",
                                         "BinningHorizontal",
                                         "BinningVertical",
                                         "DecimationHorizontal",
                                         "DecimationVertical"};
    for (const char* known : kNames)
        if (name == known) return true;
    return false;
}

json SpacingJson(const StreamStatistics::Spacing& spacing) {
    // The reason takes the place of the numbers, so a reader has to look at "known" first.
    if (!spacing.known) return json{{"known", false}, {"why", spacing.whyNot}};
    return json{{"known", true}, {"minMs", spacing.minMs}, {"medianMs", spacing.medianMs}, {"maxMs", spacing.maxMs}};
}

}  // namespace

// live and rates are held by reference (their mutexes rule out a copy), so both must outlive the
// service.
ViewService::ViewService(const ViewAccess& access, const HostChannel& channel, std::string outDir, LiveFrame& live,
                         LiveRates& rates)
    : access_(access),
      features_(channel),
      channel_(channel.id),
      outDir_(std::move(outDir)),
      live_(live),
      rates_(rates) {}

// Answers a request in three steps: the access check, the route table, then the built-in page
// files. The answers lock what they share: channelMutex_ for the camera's features and
// channelState_, runMutex_ for the state of the run, snapshotMutex_ for the numbering of
// snapshots. Where two are held together, channelMutex_ is taken before runMutex_.
HttpReply ViewService::Handle(const HttpRequest& request) {
    // Every request the page makes, once: its method, its path and who answers it.
    struct Route {
        const char* method;
        const char* path;
        HttpReply (ViewService::*answer)(const HttpRequest& request);
    };
    static const Route kRoutes[] = {
        {"GET", "/frame.jpg", &ViewService::Frame},          {"GET", "/status", &ViewService::Status},
        {"GET", "/features", &ViewService::Features},        {"POST", "/feature", &ViewService::WriteFeature},
        {"POST", "/command", &ViewService::RunCommand},      {"POST", "/snapshot", &ViewService::Snapshot},
        {"POST", "/acquisition", &ViewService::Acquisition},
    };
    // Checked before any lookup, so a request without the right token gets 403 whether or not its
    // path exists. The page files need the token as well.
    const std::string refusal = access_.Refusal(request.host, Field(request, "token"));
    if (!refusal.empty()) return Text(403, refusal);
    // Method and path must both match: a GET for /command is not run, but goes on to the page
    // files.
    for (const Route& route : kRoutes)
        if (request.method == route.method && request.path == route.path) return (this->*route.answer)(request);
    if (request.method == "GET") {
        if (const ViewPageFile* file = FindViewPageFile(request.path == "/" ? "/index.html" : request.path))
            return PageFile(*file);
    }
    return Text(404, "no such page: " + request.method + " " + request.path);
}

HttpReply ViewService::PageFile(const ViewPageFile& file) const {
    // A copy, since the built-in text serves every request. Each search starts again where the
    // token was just put in; it moves on because a token of hexadecimal digits cannot contain the
    // placeholder.
    std::string body = file.text;
    // The page's own requests carry the token as the address it was opened with did.
    for (size_t at = body.find("{{TOKEN}}"); at != std::string::npos; at = body.find("{{TOKEN}}", at))
        body.replace(at, 9, access_.Token());
    return HttpReply{200, file.contentType, body, {}};
}

HttpReply ViewService::Acquisition(const HttpRequest& request) {
    // Only "0" stops; any other value, or none at all, starts.
    const bool run = Field(request, "run") != "0";
    const std::string failure = AskRun(run);
    if (!failure.empty()) return Json(Outcome(false, failure));
    return Json(Outcome(true, run ? "started" : "stopped"));
}

// The caller holds runMutex_. The first match wins, so a failure hides everything else. After
// that, hold_ is what was asked for and running_ what was last reported: where they disagree the
// answer is "stopping" or "starting".
std::string ViewService::StateLocked() const {
    if (!runFailure_.empty()) return runFailure_;
    if (ended_) return "ended";
    if (running_) return hold_.load() ? "stopping" : "running";
    return hold_.load() ? "stopped" : "starting";
}

// Records the wish in hold_, then waits until RunChanged or CloseChannel reports a state that
// settles it, at most kRunWait. Returns an empty string on success, else the reason. The wait
// gives up runMutex_, so those reports can come in meanwhile.
std::string ViewService::AskRun(bool run) {
    hold_.store(!run);
    std::unique_lock<std::mutex> lock(runMutex_);
    // hold_ was just set to !run, so finding it equal to run means another request has since asked
    // for the opposite: after AskRun(true), hold_ is true again only if someone asked for a stop.
    runChanged_.wait_for(lock, kRunWait,
                         [&] { return ended_ || !runFailure_.empty() || running_ == run || hold_.load() == run; });
    if (!runFailure_.empty()) return runFailure_;
    // Comes before the check of ended_: after the end running_ is false, so a request to stop
    // counts as done, while one to start is told that the acquisition has ended.
    if (running_ == run) return std::string();
    if (ended_) return "the acquisition has ended";
    if (hold_.load() == run)
        return "a later request asked for the acquisition " + std::string(run ? "stopped" : "started");
    return std::string("the acquisition did not ") + (run ? "start" : "stop") + " within " +
           std::to_string(kRunWait.count()) + " s";
}

HttpReply ViewService::Frame(const HttpRequest& request) {
    int64_t after = 0;
    try {
        // Throws on an empty or non-numeric text and on a number too large. after then stays 0,
        // and as frames count from 1, any kept frame is newer.
        after = std::stoll(Field(request, "after"));
    } catch (const std::exception&) {}
    const auto rendered = live_.Newer(after, kFrameWait);
    if (!rendered) return Text(503, "no frame has arrived yet");
    // An empty vector is how EncodeJpeg reports a failure.
    if (rendered->jpeg.empty()) return Text(500, "the frame could not be encoded");
    HttpReply reply{200, "image/jpeg", std::string(rendered->jpeg.begin(), rendered->jpeg.end()), {}};
    // When no newer frame came in time, the reply repeats an older one; the number lets the page
    // tell.
    reply.headers["X-Frame-Number"] = std::to_string(rendered->frame->number);
    return reply;
}

// Collects figures from several places, each under its own lock, so they may differ by a moment.
// It never takes channelMutex_, and so still answers while WriteFeature waits for a stop or a
// start.
HttpReply ViewService::Status(const HttpRequest&) {
    const LiveRates::Figures figures = rates_.Latest(LiveRates::Clock::now());
    std::string state;
    AdapterFrameCounts counted;
    {
        // State and counts are copied under one lock, so they belong to the same moment.
        std::lock_guard<std::mutex> lock(runMutex_);
        state = StateLocked();
        counted = adapterCounts_;
    }
    // "running" is what was asked for and "state" what has been reached: just after a request to
    // stop they read false and "stopping".
    json status{{"channel", channel_},
                {"running", !hold_.load()},
                {"state", state},
                {"frames", figures.frames},
                {"lost", figures.lost},
                {"secondsWithoutFrame", figures.secondsWithoutFrame},
                {"framesPerSecond", figures.framesPerSecond},
                {"megabytesPerSecond", figures.megabytesPerSecond},
                {"betweenFrames", SpacingJson(figures.spacing)},
                {"encoder", JpegEncoderName()}};
    // Beside the frames zikhost received and those lost by their timestamps, the adapter's own
    // counts as of the last stop, and the frames lost by its frame IDs where its log names them.
    if (counted.known) {
        status["adapter"] = json{{"received", counted.received},
                                 {"complete", counted.complete},
                                 {"incomplete", counted.incomplete},
                                 {"stops", counted.stops}};
        // Left out when unknown, so that a missing count is not taken for a loss of 0.
        if (counted.idsKnown) status["adapter"]["lost"] = counted.lost;
    } else {
        status["adapter"] = json{
            {"whyNot", counted.whyNot.empty() ? "the adapter counts its frames at a stop; none yet" : counted.whyNot}};
    }
    // Null until a viewer has asked for a first image; "frame" and "histogram" are then absent.
    // They describe the frame encoded last, which may be older than the last one received.
    if (const auto rendered = live_.LastRendered()) {
        const ImageAttributes& a = rendered->frame->attributes;
        status["frame"] = json{{"number", rendered->frame->number},
                               {"width", a.width},
                               {"height", a.height},
                               {"type", HostImageTypeName(a.imageType)},
                               {"jpegBytes", rendered->jpeg.size()},
                               {"encodeMs", rendered->encodeMs}};
        status["histogram"] = rendered->histogram;
    }
    // A page whose image stands still says so, and why as far as zikhost can tell.
    if (figures.secondsWithoutFrame >= kQuietSeconds) {
        // Shown in whole seconds: 2.4 becomes "2", 3.6 becomes "4".
        char quiet[32];
        std::snprintf(quiet, sizeof quiet, "%.0f", figures.secondsWithoutFrame);
        const std::string why =
            state == "running"
                ? "the camera delivers none that is complete (does it wait for a trigger, or do its frames no longer "
                  "fit the buffers?)"
                : "the acquisition is " + state;
        status["noFrames"] = "no frames for " + std::string(quiet) + " s: " + why;
    }
    return Json(status);
}

HttpReply ViewService::Features(const HttpRequest&) {
    // Held for the whole list, so no write or command from another request falls between two
    // features.
    std::lock_guard<std::mutex> lock(channelMutex_);
    if (channelState_ != ChannelState::kOpen) return NotOpen();
    json list = json::array();
    try {
        for (const std::string& name : features_.Names()) {
            const uint32_t type = features_.Type(name);
            json feature{{"name", name}, {"type", FeatureTypeName(type)}};
            // Read first: it opens a closed camera, and a closed camera tells no access or entries.
            std::string value;
            // A command is not read; the empty outcome only fills the variable and is not looked
            // at below.
            const CallOutcome read = type == kHostFeatureCommand ? CallOutcome{} : features_.Read(name, value);
            feature["readable"] = features_.Readable(name);
            feature["writable"] = features_.Attribute(name, kAttrWritable) == "True";
            feature["description"] = features_.Attribute(name, kAttrDescription);
            if (type != kHostFeatureCommand) {
                // A failed read marks this one feature and the list goes on, while an exception
                // gives up the whole list with status 500.
                if (read.Succeeded())
                    feature["value"] = value;
                else
                    feature["error"] = read.text.empty() ? SilentFailureText("ReadValue", read.result) : read.text;
            }
            if (type == kHostFeatureEnum) feature["entries"] = features_.Entries(name);
            list.push_back(feature);
        }
    } catch (const std::exception& error) {
        return Json(Outcome(false, error.what()), 500);
    }
    return Json(json{{"ok", true}, {"features", list}});
}

// Writes one feature. If it changes the image size during streaming, the request either is refused
// with an offer to restart or, with restart=1, stops, writes and starts again. channelMutex_ is
// held throughout, also while AskRun waits, so the channel cannot be released halfway.
HttpReply ViewService::WriteFeature(const HttpRequest& request) {
    const std::string name = Field(request, "name");
    const std::string value = Field(request, "value");
    const bool restart = Field(request, "restart") == "1";
    std::lock_guard<std::mutex> lock(channelMutex_);
    if (channelState_ != ChannelState::kOpen) return NotOpen();
    try {
        // Done before any stop: an exception from either of these goes to the outer catch and
        // leaves the acquisition as it was.
        const PreparedWrite write = PrepareWrite(features_, name, value);
        CheckEntry(features_, write);
        // A camera takes a new image size only while it is stopped, and the buffers of the old size
        // would no longer hold its frames: refused while streaming, or written between a stop and
        // a start (with new buffers) when the page asks for that.
        bool streaming = false;
        {
            // Let go at the end of this block, because AskRun locks runMutex_ itself and would
            // block on it otherwise.
            std::lock_guard<std::mutex> run(runMutex_);
            streaming = running_ && !hold_.load();
        }
        const bool changesSize = ChangesImageSize(name);
        if (changesSize && streaming && !restart) {
            json answer = Outcome(false, name +
                                             " changes the size of the camera's images, which it takes only while "
                                             "stopped: stop the acquisition first, or set it with stop, write, start");
            // Tells the page that the same write can be sent again with restart=1.
            answer["restartOffered"] = true;
            return Json(answer);
        }
        // An acquisition that was already stopped, or asked to stop, is not started by a write.
        const bool restarting = changesSize && streaming;
        if (restarting) {
            const std::string failure = AskRun(false);
            if (!failure.empty()) return Json(Outcome(false, name + " not written: " + failure));
        }
        WriteResult result;
        std::string writeFailure;
        // Has its own try so that an exception is kept as text and the start below still runs; the
        // outer catch would leave the acquisition stopped.
        try {
            result = ApplyWrite(features_, write);
        } catch (const std::exception& error) {
            writeFailure = error.what();
        }
        const std::string startFailure = restarting ? AskRun(true) : std::string();
        // The failed write is reported first, with a failed start added to it, so neither hides
        // the other.
        if (!writeFailure.empty())
            return Json(Outcome(false, writeFailure + (startFailure.empty() ? "" : "; and then " + startFailure)));
        const std::string how = restarting ? " (stopped, written, started again)" : "";
        if (!startFailure.empty()) return Json(Outcome(false, name + " written, but " + startFailure));
        // Without a value read back there is nothing to compare, so the answer only says that it
        // was set.
        if (!result.readable) return Json(Outcome(true, name + " set" + how));
        json answer = Outcome(true, name + " = " + result.took + how);
        answer["value"] = result.took;
        // Still counts as ok, since the camera accepted the write. If 1001 was asked for and 1000
        // taken, "value" is 1000 and the text says "the camera took 1000, not 1001 as asked".
        if (!TookAsAsked(write.type, write.text, result.took))
            answer["text"] = "the camera took " + result.took + ", not " + value + " as asked" + how;
        return Json(answer);
    } catch (const std::exception& error) {
        return Json(Outcome(false, error.what()));
    }
}

HttpReply ViewService::RunCommand(const HttpRequest& request) {
    const std::string name = Field(request, "name");
    // The same lock as for reads and writes, so a command does not run in the middle of either.
    std::lock_guard<std::mutex> lock(channelMutex_);
    if (channelState_ != ChannelState::kOpen) return NotOpen();
    try {
        features_.Execute(name);
        return Json(Outcome(true, name + " executed"));
    } catch (const std::exception& error) {
        // Sent with status 200: the page learns of the failure from "ok", not from the HTTP
        // status.
        return Json(Outcome(false, error.what()));
    }
}

HttpReply ViewService::Snapshot(const HttpRequest&) {
    // The newest frame, not the one a viewer took last (there may be none watching).
    const auto kept = live_.Fresh(kFrameWait);
    if (!kept) return Json(Outcome(false, "no frame has arrived yet"));
    // Taken only after the wait for a frame, then held until the file is written, so two requests
    // neither share a number nor write at once.
    std::lock_guard<std::mutex> lock(snapshotMutex_);
    char name[64];
    // Channel 0 with 4 snapshots counted gives channel0-view-0005.png; beyond 9999 the number just
    // gets longer. A failed write uses up its number too.
    std::snprintf(name, sizeof name, "channel%d-view-%04d.png", channel_, ++snapshots_);
    const std::string path = ShownPath(std::filesystem::path(outDir_) / name);
    const ImageAttributes& a = kept->attributes;
    // Made from the kept image without ToDisplayPixels, so the file holds neither the reduction
    // for display nor JPEG losses.
    if (!WritePng(path, ToPngPixels(a.imageType, a.width, a.height, kept->image.data())))
        return Json(Outcome(false, "cannot write " + path));
    json answer = Outcome(true, "frame " + std::to_string(kept->number) + " written to " + path);
    answer["path"] = path;
    return Json(answer);
}

// The caller holds channelMutex_, which guards channelState_. "retry" is true only during the
// set-up, when asking again can help.
HttpReply ViewService::NotOpen() const {
    const bool settingUp = channelState_ == ChannelState::kSettingUp;
    json answer = Outcome(
        false, settingUp ? "the camera is being set up; its features follow in a moment" : "the channel is released");
    answer["retry"] = settingUp;
    return Json(answer, 503);
}

void ViewService::OpenChannel() {
    {
        std::lock_guard<std::mutex> lock(channelMutex_);
        channelState_ = ChannelState::kOpen;
    }
    // Called once channelMutex_ is free again. It reports the acquisition as running, which ends
    // the state "starting" and wakes a waiting AskRun.
    RunChanged(true, std::string());
}

// A failure leaves running_ as it was and is stored instead; StateLocked and AskRun report it
// ahead of anything else. In that case running only says which step failed, the start or the stop.
void ViewService::RunChanged(bool running, const std::string& failure) {
    std::lock_guard<std::mutex> lock(runMutex_);
    if (failure.empty())
        running_ = running;
    else
        runFailure_ = std::string(running ? "the start failed: " : "the stop failed: ") + failure;
    runChanged_.notify_all();
}

// Replaces the earlier counts and does not add to them.
void ViewService::AdapterCounted(const AdapterFrameCounts& counts) {
    std::lock_guard<std::mutex> lock(runMutex_);
    adapterCounts_ = counts;
}

// Ends the run first and releases the channel second. WriteFeature may hold channelMutex_ while it
// waits in AskRun; setting ended_ and notifying wakes it, so the lock below need not wait out
// kRunWait. Once this returns, no feature call is under way, and later ones get the answer of
// NotOpen.
void ViewService::CloseChannel() {
    {
        std::lock_guard<std::mutex> lock(runMutex_);
        running_ = false;
        ended_ = true;
        runChanged_.notify_all();
    }
    std::lock_guard<std::mutex> lock(channelMutex_);
    channelState_ = ChannelState::kReleased;
}

}  // namespace zikhost
