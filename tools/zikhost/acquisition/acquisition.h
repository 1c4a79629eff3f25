// acquisition.h - one channel's acquisition as a host runs it: setup, start, poll, attributes,
// fetch, stop; stopped again whatever happens between.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/common_params.h"
#include "host/image_attributes.h"
#include "host/video_channel_descriptor.h"

namespace zikhost {

using Clock = std::chrono::steady_clock;

// One image as GetImage wrote it, with what GetImageAttributes said of it.
struct HostFrame {
    ImageAttributes attributes{};
    size_t bytes = 0;                   // the image's bytes at the front of `buffer`
    std::vector<unsigned char> buffer;  // the image, then a guard the adapter must leave alone
};

enum class ImageWait { kImage, kTimedOut, kStopAsked };

class Acquisition {
public:
    explicit Acquisition(const VideoChannelDescriptor& d);
    ~Acquisition();  // stops a started acquisition, warning when that fails
    Acquisition(const Acquisition&) = delete;
    Acquisition& operator=(const Acquisition&) = delete;

    void Setup(CommonParams params);
    void Start();
    void Stop();
    bool Started() const { return started_; }

    // Polls until an image waits and fetches it into `frame`: kTimedOut when none came before
    // `deadline`, kStopAsked as soon as `stopAsked` says so. AdapterFailure for an image type
    // zikhost does not know and for a GetImage that fails or writes past the image.
    ImageWait NextImage(Clock::time_point deadline, const std::function<bool()>& stopAsked, HostFrame& frame);

private:
    ImageWait WaitForImage(Clock::time_point deadline, const std::function<bool()>& stopAsked) const;
    bool Describe(ImageAttributes& attributes) const;
    bool Fetch(HostFrame& frame) const;

    const VideoChannelDescriptor& d_;
    int64_t id_;
    bool started_ = false;
};

}  // namespace zikhost
