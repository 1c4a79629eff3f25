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

HttpReply Json(const json& value, int status = 200) {
    return HttpReply{status, "application/json", value.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

HttpReply Text(int status, const std::string& text) { return HttpReply{status, "text/plain; charset=utf-8", text, {}}; }

std::string Field(const HttpRequest& request, const char* name) {
    const auto found = request.query.find(name);
    return found == request.query.end() ? std::string() : found->second;
}

json Outcome(bool ok, const std::string& text) { return json{{"ok", ok}, {"text", text}}; }

json SpacingJson(const StreamStatistics::Spacing& spacing) {
    if (!spacing.known) return json{{"known", false}, {"why", spacing.whyNot}};
    return json{{"known", true}, {"minMs", spacing.minMs}, {"medianMs", spacing.medianMs}, {"maxMs", spacing.maxMs}};
}

}  // namespace

ViewService::ViewService(const ViewAccess& access, const HostChannel& channel, std::string outDir, LiveFrame& live,
                         LiveRates& rates)
    : access_(access),
      features_(channel),
      channel_(channel.id),
      outDir_(std::move(outDir)),
      live_(live),
      rates_(rates) {}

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
    const std::string refusal = access_.Refusal(request.host, Field(request, "token"));
    if (!refusal.empty()) return Text(403, refusal);
    for (const Route& route : kRoutes)
        if (request.method == route.method && request.path == route.path) return (this->*route.answer)(request);
    if (request.method == "GET") {
        if (const ViewPageFile* file = FindViewPageFile(request.path == "/" ? "/index.html" : request.path))
            return PageFile(*file);
    }
    return Text(404, "no such page: " + request.method + " " + request.path);
}

HttpReply ViewService::PageFile(const ViewPageFile& file) const {
    std::string body = file.text;
    // The page's own requests carry the token as the address it was opened with did.
    for (size_t at = body.find("{{TOKEN}}"); at != std::string::npos; at = body.find("{{TOKEN}}", at))
        body.replace(at, 9, access_.Token());
    return HttpReply{200, file.contentType, body, {}};
}

HttpReply ViewService::Acquisition(const HttpRequest& request) {
    hold_.store(Field(request, "run") == "0");
    return Json(Outcome(true, hold_.load() ? "stopped" : "started"));
}

HttpReply ViewService::Frame(const HttpRequest& request) {
    int64_t after = 0;
    try {
        after = std::stoll(Field(request, "after"));
    } catch (const std::exception&) {}
    const auto rendered = live_.Newer(after, kFrameWait);
    if (!rendered) return Text(503, "no frame has arrived yet");
    if (rendered->jpeg.empty()) return Text(500, "the frame could not be encoded");
    HttpReply reply{200, "image/jpeg", std::string(rendered->jpeg.begin(), rendered->jpeg.end()), {}};
    reply.headers["X-Frame-Number"] = std::to_string(rendered->frame->number);
    return reply;
}

HttpReply ViewService::Status(const HttpRequest&) {
    const LiveRates::Figures figures = rates_.Latest(LiveRates::Clock::now());
    json status{{"channel", channel_},
                {"running", !hold_.load()},
                {"frames", figures.frames},
                {"framesPerSecond", figures.framesPerSecond},
                {"megabytesPerSecond", figures.megabytesPerSecond},
                {"betweenFrames", SpacingJson(figures.spacing)},
                {"encoder", JpegEncoderName()}};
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
    return Json(status);
}

HttpReply ViewService::Features(const HttpRequest&) {
    std::lock_guard<std::mutex> lock(channelMutex_);
    if (channelState_ != ChannelState::kOpen) return NotOpen();
    json list = json::array();
    try {
        for (const std::string& name : features_.Names()) {
            const uint32_t type = features_.Type(name);
            json feature{{"name", name}, {"type", FeatureTypeName(type)}};
            // Read first: it opens a closed camera, and a closed camera tells no access or entries.
            std::string value;
            const CallOutcome read = type == kHostFeatureCommand ? CallOutcome{} : features_.Read(name, value);
            feature["readable"] = features_.Readable(name);
            feature["writable"] = features_.Attribute(name, kAttrWritable) == "True";
            feature["description"] = features_.Attribute(name, kAttrDescription);
            if (type != kHostFeatureCommand) {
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

HttpReply ViewService::WriteFeature(const HttpRequest& request) {
    const std::string name = Field(request, "name");
    const std::string value = Field(request, "value");
    std::lock_guard<std::mutex> lock(channelMutex_);
    if (channelState_ != ChannelState::kOpen) return NotOpen();
    try {
        const PreparedWrite write = PrepareWrite(features_, name, value);
        CheckEntry(features_, write);
        const WriteResult result = ApplyWrite(features_, write);
        if (!result.readable) return Json(Outcome(true, name + " set"));
        json answer = Outcome(true, name + " = " + result.took);
        answer["value"] = result.took;
        if (!TookAsAsked(write.type, write.text, result.took))
            answer["text"] = "the camera took " + result.took + ", not " + value + " as asked";
        return Json(answer);
    } catch (const std::exception& error) {
        return Json(Outcome(false, error.what()));
    }
}

HttpReply ViewService::RunCommand(const HttpRequest& request) {
    const std::string name = Field(request, "name");
    std::lock_guard<std::mutex> lock(channelMutex_);
    if (channelState_ != ChannelState::kOpen) return NotOpen();
    try {
        features_.Execute(name);
        return Json(Outcome(true, name + " executed"));
    } catch (const std::exception& error) {
        return Json(Outcome(false, error.what()));
    }
}

HttpReply ViewService::Snapshot(const HttpRequest&) {
    const auto kept = live_.Kept();
    if (!kept) return Json(Outcome(false, "no frame has arrived yet"));
    std::lock_guard<std::mutex> lock(snapshotMutex_);
    char name[64];
    std::snprintf(name, sizeof name, "channel%d-view-%04d.png", channel_, ++snapshots_);
    const std::string path = ShownPath(std::filesystem::path(outDir_) / name);
    const ImageAttributes& a = kept->attributes;
    if (!WritePng(path, ToPngPixels(a.imageType, a.width, a.height, kept->image.data())))
        return Json(Outcome(false, "cannot write " + path));
    json answer = Outcome(true, "frame " + std::to_string(kept->number) + " written to " + path);
    answer["path"] = path;
    return Json(answer);
}

HttpReply ViewService::NotOpen() const {
    const bool settingUp = channelState_ == ChannelState::kSettingUp;
    json answer = Outcome(
        false, settingUp ? "the camera is being set up; its features follow in a moment" : "the channel is released");
    answer["retry"] = settingUp;
    return Json(answer, 503);
}

void ViewService::OpenChannel() {
    std::lock_guard<std::mutex> lock(channelMutex_);
    channelState_ = ChannelState::kOpen;
}

void ViewService::CloseChannel() {
    std::lock_guard<std::mutex> lock(channelMutex_);
    channelState_ = ChannelState::kReleased;
}

}  // namespace zikhost
