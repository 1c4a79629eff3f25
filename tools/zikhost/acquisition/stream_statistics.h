// stream_statistics.h - what a run of frames shows: how many, how fast, how many bytes, and the
// time between frames from their own timestamps; the live status line and the summary that
// `grab` and `stream` print.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zikhost/host/log_witness.h"

namespace zikhost {

class StreamStatistics {
public:
    using Clock = std::chrono::steady_clock;

    explicit StreamStatistics(Clock::time_point begin) : begin_(begin), first_(begin), last_(begin) {}
    // One frame of `bytes` image bytes, with the camera's timestamp (taken as nanoseconds), that
    // zikhost had in hand at `arrived`.
    void Add(size_t bytes, uint64_t timestamp, Clock::time_point arrived);

    int64_t Frames() const { return static_cast<int64_t>(timestamps_.size()); }
    uint64_t Bytes() const { return bytes_; }
    // The run's own time: from the first image in hand to the last (0 with fewer than 2), so that
    // neither the setup before the first nor a wait after the last dilutes the rates.
    double Seconds() const { return std::chrono::duration<double>(last_ - first_).count(); }
    // The frames and bytes that time holds: every image after the first, which only opens it.
    int64_t FramesInSeconds() const { return Frames() > 0 ? Frames() - 1 : 0; }
    uint64_t BytesInSeconds() const { return bytes_ - firstBytes_; }
    double SecondsUntil(Clock::time_point now) const { return std::chrono::duration<double>(now - begin_).count(); }

    // Min, median and max of the time between consecutive frames, in milliseconds; `known` false
    // with the reason when the frames do not tell it.
    struct Spacing {
        bool known = false;
        std::string whyNot;
        double minMs = 0, medianMs = 0, maxMs = 0;
    };
    Spacing BetweenFrames() const;
    // Frames per second by the camera's own clock (from the first to the last timestamp); 0 when
    // the timestamps do not tell it (fewer than 2 frames, none, or not increasing).
    double CameraFramesPerSecond() const;
    // The frames the camera made between the ones seen, from the gaps in their timestamps: a gap
    // of n times the shortest passed over n - 1 frames. -1 when the timestamps do not tell it.
    int64_t MissedByTimestamps() const;

private:
    Clock::time_point begin_, first_, last_;
    uint64_t bytes_ = 0, firstBytes_ = 0;
    std::vector<uint64_t> timestamps_;
};

// The live status: one line a second, in place on a terminal.
class StatusLine {
public:
    StatusLine(int32_t channel, bool inPlace, StreamStatistics::Clock::time_point begin);
    // Prints when a second has passed since the last line.
    void Update(const StreamStatistics& statistics, StreamStatistics::Clock::time_point now);
    // Ends a line that was updated in place.
    void Finish();

private:
    int32_t channel_;
    bool inPlace_;
    bool shown_ = false;
    StreamStatistics::Clock::time_point last_;
    int64_t framesAtLast_ = 0;
    uint64_t bytesAtLast_ = 0;
};

// The summary's lines: frames, rate and bandwidth (with `note` appended to that line when it is
// not empty), the time between frames, the adapter's own counts; the last line says how many
// frames the camera made that never reached zikhost.
std::vector<std::string> SummaryLines(int32_t channel, const std::string& mode, const StreamStatistics& statistics,
                                      const AdapterFrameCounts& adapter, const std::string& note = "");

}  // namespace zikhost
