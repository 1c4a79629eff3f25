// stream_statistics.cpp - frame counts, rates and spacing, as a line while it runs and as a summary.
#include "tools/zikhost/acquisition/stream_statistics.h"

#include <algorithm>
#include <cstdio>

namespace zikhost {

namespace {

// Collects each frame's size, timestamp and arrival time and turns them into a live status line
// and a closing summary. Two clocks are kept apart: arrival times on the host give the printed
// rates, while the frames' own timestamps give the spacing, the camera's rate and the estimate of
// missed frames. BetweenFrames decides whether the timestamps can be used, and the other timestamp
// calculations depend on its answer. StatusLine remembers the totals of its last print to show a
// recent rate; SummaryLines combines the statistics with the adapter's counts.
constexpr double kBytesPerMegabyte = 1e6;
constexpr double kNanosecondsPerMillisecond = 1e6;

// The arguments are all doubles, so `format` may hold at most three floating-point conversions;
// values it does not use are ignored. Text beyond 127 characters is cut off.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// A single frame spans 0 seconds, so the check comes before the divisions and the text says n/a.
std::string Rates(int64_t frames, uint64_t bytes, double seconds) {
    if (seconds <= 0) return "n/a frames/s";
    return Format("%.1f frames/s, %.1f MB/s", static_cast<double>(frames) / seconds,
                  static_cast<double>(bytes) / kBytesPerMegabyte / seconds);
}

}  // namespace

void StreamStatistics::Add(size_t bytes, uint64_t timestamp, Clock::time_point arrived) {
    // The first frame opens the measured span; its bytes are set aside so that BytesInSeconds can
    // leave them out.
    if (timestamps_.empty()) {
        first_ = arrived;
        firstBytes_ = bytes;
    }
    bytes_ += bytes;
    timestamps_.push_back(timestamp);
    last_ = arrived;
}

double StreamStatistics::CameraFramesPerSecond() const {
    if (timestamps_.size() < 2 || timestamps_.back() <= timestamps_.front()) return 0;
    if (!BetweenFrames().known) return 0;
    const double nanoseconds = static_cast<double>(timestamps_.back() - timestamps_.front());
    // N timestamps enclose N - 1 periods: 11 frames across 100000000 ns give 10 * 1e9 / 1e8 = 100
    // frames/s.
    return static_cast<double>(timestamps_.size() - 1) * 1e9 / nanoseconds;
}

int64_t StreamStatistics::MissedByTimestamps() const {
    // Known spacing means that no timestamp is below its predecessor, so the unsigned subtractions
    // below cannot wrap.
    if (!BetweenFrames().known) return -1;
    uint64_t shortest = 0;
    for (size_t i = 1; i < timestamps_.size(); ++i) {
        const uint64_t gap = timestamps_[i] - timestamps_[i - 1];
        // Repeated timestamps give a gap of 0, which must not become the divisor below.
        if (gap > 0 && (shortest == 0 || gap < shortest)) shortest = gap;
    }
    if (shortest == 0) return -1;
    int64_t missed = 0;
    for (size_t i = 1; i < timestamps_.size(); ++i) {
        // Adding half the shortest gap rounds to the nearest period: with a shortest of 10, a gap
        // of 28 gives (28 + 5) / 10 = 3 periods, so 2 missed frames.
        const uint64_t periods = (timestamps_[i] - timestamps_[i - 1] + shortest / 2) / shortest;
        if (periods > 1) missed += static_cast<int64_t>(periods - 1);
    }
    return missed;
}

StreamStatistics::Spacing StreamStatistics::BetweenFrames() const {
    Spacing spacing;
    if (timestamps_.size() < 2) {
        spacing.whyNot = "fewer than 2 frames";
        return spacing;
    }
    if (std::all_of(timestamps_.begin(), timestamps_.end(), [](uint64_t t) { return t == 0; })) {
        spacing.whyNot = "the frames carry no timestamps";
        return spacing;
    }
    std::vector<double> gaps;
    for (size_t i = 1; i < timestamps_.size(); ++i) {
        // Equal neighbours pass as a gap of 0; only a step backwards makes the spacing unknown.
        if (timestamps_[i] < timestamps_[i - 1]) {
            spacing.whyNot = "the frames' timestamps do not increase";
            return spacing;
        }
        gaps.push_back(static_cast<double>(timestamps_[i] - timestamps_[i - 1]) / kNanosecondsPerMillisecond);
    }
    std::sort(gaps.begin(), gaps.end());
    spacing.known = true;
    spacing.minMs = gaps.front();
    spacing.maxMs = gaps.back();
    const size_t middle = gaps.size() / 2;
    // An even count averages the two middle gaps: sorted gaps of 10, 10, 30 and 40 give (10 + 30)
    // / 2 = 20.
    spacing.medianMs = gaps.size() % 2 ? gaps[middle] : (gaps[middle - 1] + gaps[middle]) / 2;
    return spacing;
}

StatusLine::StatusLine(int32_t channel, bool inPlace, StreamStatistics::Clock::time_point begin)
    : channel_(channel), inPlace_(inPlace), last_(begin) {}

void StatusLine::Update(const StreamStatistics& statistics, StreamStatistics::Clock::time_point now) {
    const double sinceLast = std::chrono::duration<double>(now - last_).count();
    if (sinceLast < 1.0) return;
    // The rate of the last second, as the camera runs now; the summary has the whole run's.
    const std::string line = "zikhost: channel " + std::to_string(channel_) + ": " +
                             std::to_string(statistics.Frames()) + " frame(s) in " +
                             Format("%.0f s", statistics.SecondsUntil(now)) + ", " +
                             Rates(statistics.Frames() - framesAtLast_, statistics.Bytes() - bytesAtLast_, sinceLast);
    // Padding to 78 columns overwrites what a longer previous line would leave on the terminal
    // after the carriage return.
    if (inPlace_)
        std::fprintf(stderr, "\r%-78s", line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    shown_ = true;
    // These three move together: the next rate divides the frames and bytes since this print by
    // the time since it.
    last_ = now;
    framesAtLast_ = statistics.Frames();
    bytesAtLast_ = statistics.Bytes();
}

void StatusLine::Finish() {
    if (inPlace_ && shown_) std::fprintf(stderr, "\n");
    shown_ = false;
}

std::vector<std::string> SummaryLines(int32_t channel, const std::string& mode, const StreamStatistics& statistics,
                                      const AdapterFrameCounts& adapter, const std::string& note) {
    std::vector<std::string> lines;
    // The count includes the first frame but the rate does not: 11 frames over 2 s read as 11
    // frame(s) at 5.0 frames/s.
    lines.push_back("channel " + std::to_string(channel) + ": " + std::to_string(statistics.Frames()) +
                    " frame(s) in " + Format("%.3f s", statistics.Seconds()) + " (first to last), " +
                    Rates(statistics.FramesInSeconds(), statistics.BytesInSeconds(), statistics.Seconds()) + ", mode " +
                    mode + (note.empty() ? "" : "; " + note));
    const StreamStatistics::Spacing spacing = statistics.BetweenFrames();
    lines.push_back(spacing.known ? Format("time between frames: min %.3f ms, median %.3f ms, max %.3f ms",
                                           spacing.minMs, spacing.medianMs, spacing.maxMs) +
                                        " (from the frames' timestamps)"
                                  : "time between frames: n/a (" + spacing.whyNot + ")");
    std::string last;
    if (adapter.known)
        last = "adapter: " + std::to_string(adapter.received) + " frame(s) received, " +
               std::to_string(adapter.complete) + " complete, " + std::to_string(adapter.incomplete) + " incomplete (" +
               (adapter.stops == 1 ? std::string("its stop line")
                                   : "the sum of its " + std::to_string(adapter.stops) + " stop lines") +
               " in this run's log)";
    else
        last = "adapter: its own frame counts are not known: " + adapter.whyNot;
    // Lost: made by the camera, never seen by zikhost. The adapter's frame IDs tell it where its log
    // names them; else the frames' own timestamps.
    const int64_t byTimestamps = statistics.MissedByTimestamps();
    // The adapter's frame IDs take precedence; the timestamps are the fallback, and their -1 adds
    // no statement about loss.
    if (adapter.known && adapter.idsKnown)
        last += adapter.lost == 0
                    ? "; no frame lost"
                    : "; LOST " + std::to_string(adapter.lost) + " frame(s) the camera made (by its frame IDs)";
    else if (byTimestamps > 0)
        last += "; LOST about " + std::to_string(byTimestamps) + " frame(s) the camera made (by their timestamps)";
    else if (byTimestamps == 0)
        last += "; no frame lost (by their timestamps)";
    // Comparing first keeps the unsigned subtraction from wrapping: 12 complete and 10 in hand
    // report 2 not fetched.
    if (adapter.known && adapter.complete > static_cast<uint64_t>(statistics.Frames()))
        last += "; " + std::to_string(adapter.complete - static_cast<uint64_t>(statistics.Frames())) +
                " complete frame(s) not fetched before the stop";
    lines.push_back(last);
    return lines;
}

}  // namespace zikhost
