// acquisition.cpp - setup, start, poll, attributes, fetch, stop through the host callbacks.
#include "tools/zikhost/acquisition/acquisition.h"

#include <string>

#include "platform/platform.h"
#include "tools/zikhost/host/adapter_call.h"
#include "tools/zikhost/host/run_failure.h"
#include "tools/zikhost/image/host_image.h"

namespace zikhost {

namespace {

// Drives one channel through the callbacks of its descriptor. NextImage loops over three steps:
// WaitForImage polls the status, Describe gets the attributes that size the buffer, and Fetch
// fills it. Either later step may find the queue empty, which sends the loop back to waiting under
// the same deadline. Setup comes before Start, and started_ tells the destructor whether a stop is
// still owed.
constexpr unsigned kPollMilliseconds = 1;
// Bytes after the image buffer that the adapter must leave alone.
constexpr size_t kGuardBytes = 64;
constexpr unsigned char kGuardFill = 0xA5;

}  // namespace

// Only a reference to the descriptor is kept, so it must outlive this object.
Acquisition::Acquisition(const VideoChannelDescriptor& d) : d_(d), id_(d.channelID) {}

Acquisition::~Acquisition() {
    if (!started_ || !d_.StopAcquisition) return;
    // A failed stop ends as a warning here, since an exception leaving a destructor would
    // terminate the program.
    const CallOutcome outcome = Attempt([&](char* e) { return d_.StopAcquisition(e, id_); });
    if (!outcome.Succeeded() || !outcome.text.empty())
        Warn(outcome.text.empty() ? SilentFailureText("StopAcquisition", outcome.result) : outcome.text);
}

void Acquisition::Setup(CommonParams params) {
    Require("SetupCommonParams",
            [&](char* e) { return Need(d_.SetupCommonParams, "SetupCommonParams")(e, id_, &params); });
}

void Acquisition::Start() {
    Require("StartAcquisition", [&](char* e) { return Need(d_.StartAcquisition, "StartAcquisition")(e, id_); });
    started_ = true;
}

void Acquisition::Stop() {
    // Cleared before the call, so that if the stop throws, the destructor does not try it again.
    started_ = false;
    Require("StopAcquisition", [&](char* e) { return Need(d_.StopAcquisition, "StopAcquisition")(e, id_); });
}

ImageWait Acquisition::NextImage(Clock::time_point deadline, const std::function<bool()>& stopAsked, HostFrame& frame) {
    while (true) {
        const ImageWait waited = WaitForImage(deadline, stopAsked);
        if (waited != ImageWait::kImage) return waited;
        if (!Describe(frame.attributes)) continue;
        const ImageAttributes& a = frame.attributes;
        frame.bytes = HostImageBytes(a.imageType, a.width, a.height);
        if (frame.bytes == 0)
            throw AdapterFailure("the adapter delivers images of " + HostImageTypeName(a.imageType) +
                                 ", which zikhost does not know");
        // Refilled for each fetch, so old pixels never pass for guard bytes. A 5000-byte image
        // gets a 5064-byte buffer, and bytes 5000 to 5063 must still hold the fill afterwards.
        frame.buffer.assign(frame.bytes + kGuardBytes, kGuardFill);
        if (!Fetch(frame)) continue;
        for (size_t i = frame.bytes; i < frame.buffer.size(); ++i)
            if (frame.buffer[i] != kGuardFill)
                throw AdapterFailure("GetImage wrote past the " + std::to_string(frame.bytes) + " bytes of a " +
                                     std::to_string(a.width) + " x " + std::to_string(a.height) + " " +
                                     HostImageTypeName(a.imageType) + " image");
        return ImageWait::kImage;
    }
}

ImageWait Acquisition::WaitForImage(Clock::time_point deadline, const std::function<bool()>& stopAsked) const {
    auto status = Need(d_.GetImageStatus, "GetImageStatus");
    while (true) {
        if (stopAsked()) return ImageWait::kStopAsked;
        uint32_t word = kImageStatusEmpty;
        char unused[kHostTextSize] = {};
        status(unused, id_, &word);
        if (word == kImageStatusReady) return ImageWait::kImage;
        if (word == kImageStatusNoChannel)
            throw AdapterFailure("GetImageStatus: the adapter cannot be asked about channel " + std::to_string(id_));
        // Checked after the status, so an image already waiting is returned even when the deadline
        // has passed. Status words other than ready and no-channel count as still waiting.
        if (Clock::now() >= deadline) return ImageWait::kTimedOut;
        platform::SleepMilliseconds(kPollMilliseconds);
    }
}

// The waiting image's description; false when the queue turned out empty.
bool Acquisition::Describe(ImageAttributes& attributes) const {
    attributes = ImageAttributes{};
    // Must follow the reset above, which would otherwise wipe it before the call.
    attributes.layoutLevel = sizeof(ImageAttributes);  // with the timestamp
    uint32_t word = kImageStatusEmpty;
    Require("GetImageAttributes",
            [&](char* e) { return Need(d_.GetImageAttributes, "GetImageAttributes")(e, id_, &attributes, &word); });
    return word == kImageStatusReady;
}

// Fetches the image; false when the queue turned out empty.
bool Acquisition::Fetch(HostFrame& frame) const {
    uint32_t word = kImageStatusEmpty;
    const CallOutcome outcome =
        Attempt([&](char* e) { return Need(d_.GetImage, "GetImage")(e, id_, frame.buffer.data(), &word); });
    // Failure can show in the call's outcome or in the status word alone; text beside a success is
    // only a warning.
    if (!outcome.Succeeded() || word == kImageStatusFailed)
        throw AdapterFailure(outcome.text.empty() ? SilentFailureText("GetImage", outcome.result) : outcome.text);
    if (!outcome.text.empty()) Warn(outcome.text);
    return word == kImageStatusReady;
}

}  // namespace zikhost
