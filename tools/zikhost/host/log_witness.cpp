// log_witness.cpp - the adapter's log file read as a witness of this run.
#include "tools/zikhost/host/log_witness.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "tools/adapter_loader.h"
#include "tools/zikhost/host/paths.h"

namespace fs = std::filesystem;

namespace zikhost {

namespace {

// Decides whether the adapter's log belongs to this run and takes versions and frame counts from
// its text. A LogWatch has to be constructed before the start for channel 0 and judged after that
// start returned, because the verdict compares the two moments with the time in the banner. The
// resulting LogWitness gates FrameCountsFromLog, so an earlier run's entries are not counted as
// this run's. The text searches work on entries whose time prefix ReadAdapterLog has removed.
constexpr int64_t kMsPerDay = 24LL * 60 * 60 * 1000;
// "[hh:mm:ss:mmm Lnnnnn] " opens every entry.
constexpr size_t kPrefixLength = 22;
// Compared for equality with what follows the prefix in the first two lines; a different wording
// in the adapter's banner would rule out kWritten.
const char* const kBannerRule = "#########################################";
const char* const kBannerTitle = "KorvexVelmiraAdapter MODULE INITIALIZATION";

int64_t NowMs() {
    const platform::LocalTime t = platform::GetLocalTimeOfDay();
    return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

bool HasPrefix(const std::string& line) {
    // The length test comes first: compare at 20 would throw on a shorter line, and callers cut
    // the prefix off with substr once this holds.
    return line.size() >= kPrefixLength && line[0] == '[' && line.compare(20, 2, "] ") == 0;
}

// The time of day an entry was written, in milliseconds; -1 when the line is no entry.
int64_t EntryMs(const std::string& line) {
    if (!HasPrefix(line)) return -1;
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (std::sscanf(line.c_str(), "[%2d:%2d:%2d:%3d L", &hour, &minute, &second, &ms) != 4) return -1;
    // "[01:02:03:004 L" gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
    return ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
}

std::vector<std::string> RawLines(const std::string& path, size_t most) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // The count is tested before reading, so no line beyond `most` is fetched. A file that cannot
    // be opened gives an empty list.
    while (lines.size() < most && std::getline(in, line)) {
        // Binary mode keeps the carriage return of a CRLF line; left in place, it would make the
        // banner comparison fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Milliseconds from `from` forward to `to` on the clock of the day (a start just before midnight
// and a banner just after it are 2 ms apart, not a day).
int64_t Forward(int64_t from, int64_t to) { return ((to - from) % kMsPerDay + kMsPerDay) % kMsPerDay; }

std::string ClockText(int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return text;
}

LogWitness Verdict(LogVerdict verdict, const std::string& path, const std::string& reason) {
    return LogWitness{verdict, path, reason};
}

}  // namespace

std::string LogWitness::Described() const {
    switch (verdict) {
        case LogVerdict::kWritten: return ShownPath(path) + " (written by this run)";
        case LogVerdict::kOff: return "switched off (" + reason + ")";
        case LogVerdict::kUnknown: break;
    }
    return "zikhost cannot tell whether this run wrote it (" + reason + ")";
}

std::string LogWitness::WhyUnread() const {
    if (verdict == LogVerdict::kOff) return "its log is switched off";
    return "zikhost cannot tell whether this run wrote the adapter's log";
}

// The clock is read before the file is looked at, so a banner written by the coming start cannot
// be earlier than startMs_ within the day.
LogWatch::LogWatch() : startMs_(NowMs()) {
    const std::string path = AdapterLibrary::LogPath();
    std::error_code failed;
    size_ = fs::file_size(path, failed);
    // On failure file_size returns an error value, so size_ means something only while existed_ is
    // true.
    existed_ = !path.empty() && !failed;
    if (existed_) {
        const std::vector<std::string> lines = RawLines(path, 1);
        if (!lines.empty()) firstLine_ = lines[0];
    }
}

// A banner timed between construction and now means kWritten. Otherwise an unchanged file means
// kOff, as this run left it alone, and a changed one kUnknown.
LogWitness LogWatch::Judge() const {
    const int64_t endMs = NowMs();
    const std::string path = AdapterLibrary::LogPath();
    if (path.empty()) return Verdict(LogVerdict::kUnknown, path, "the all-users documents folder is not available");
    const std::string shown = ShownPath(path);
    std::error_code failed;
    const uintmax_t size = fs::file_size(path, failed);
    if (failed) return Verdict(LogVerdict::kOff, path, "no file at " + shown);

    const std::vector<std::string> lines = RawLines(path, 2);
    // The first line carries its time of day, so a fresh start normally changes it even when the
    // file ends up the same size.
    const bool unchanged = existed_ && size == size_ && !lines.empty() && lines[0] == firstLine_;
    const bool banner = lines.size() == 2 && HasPrefix(lines[0]) && HasPrefix(lines[1]) &&
                        lines[0].substr(kPrefixLength) == kBannerRule && lines[1].substr(kPrefixLength) == kBannerTitle;
    if (!banner) {
        if (unchanged) return Verdict(LogVerdict::kOff, path, shown + " is as an earlier run left it");
        return Verdict(LogVerdict::kUnknown, path, shown + " does not begin with the adapter's start banner");
    }
    const int64_t bannerMs = EntryMs(lines[0]);
    // With a start at 10:00:00.000 and an end at 10:00:02.000 the window is 2000 ms. A banner from
    // 09:59:00.000 lies 86340000 ms forward, since the clock wraps, and so falls outside.
    if (Forward(startMs_, bannerMs) <= Forward(startMs_, endMs)) return Verdict(LogVerdict::kWritten, path, "");
    if (unchanged)
        return Verdict(LogVerdict::kOff, path,
                       shown + " is an earlier run's, begun at " + ClockText(bannerMs) + " and unchanged since");
    return Verdict(LogVerdict::kUnknown, path,
                   shown + " begins with a start at " + ClockText(bannerMs) + ", not this run's at " +
                       ClockText(startMs_) + ", and has changed since");
}

bool ReadAdapterLog(std::vector<std::string>& messages) {
    // Cleared before the open, so a false return leaves no entries of an earlier call behind.
    messages.clear();
    std::ifstream in(AdapterLibrary::LogPath(), std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line without the prefix continues the entry before it.
        messages.push_back(HasPrefix(line) ? line.substr(kPrefixLength) : line);
    }
    return true;
}

std::string FindEntry(const std::vector<std::string>& log, const std::string& needle) {
    for (const std::string& entry : log)
        if (entry.find(needle) != std::string::npos) return entry;
    return std::string();
}

AdapterFrameCounts FrameCountsFromLog(const LogWitness& witness, int32_t channel) {
    std::vector<std::string> log;
    // The file is read only when the witness says kWritten; the same test below then tells a
    // failed read from a log that is not this run's.
    if (!witness.Written() || !ReadAdapterLog(log)) {
        AdapterFrameCounts counts;
        counts.whyNot = witness.Written() ? "its log could not be read" : witness.WhyUnread();
        return counts;
    }
    return FrameCountsFromEntries(log, channel);
}

AdapterFrameCounts FrameCountsFromEntries(const std::vector<std::string>& log, int32_t channel) {
    AdapterFrameCounts counts;
    // The text after the number ends it: "channelID=1 " does not match an entry for channel 12.
    const std::string stopNeedle = "StopAcquisition. channelID=" + std::to_string(channel) + " FramesReceived=";
    const std::string storedNeedle = "Frame stored in FIFO. channelID=" + std::to_string(channel) + ", ";
    // The frames stored since the last stop: the IDs they passed over, one stored frame to the next.
    // A camera's IDs may wrap (GigE Vision's block IDs run from 65535 back to 1) or start anew: an
    // ID below the one before passes over nothing that can be told.
    uint64_t stored = 0, lastId = 0, passedOver = 0;
    bool idsSeen = false;
    for (const std::string& entry : log) {
        size_t at = entry.find(storedNeedle);
        if (at != std::string::npos) {
            const size_t idAt = entry.find("FrameID=", at);
            unsigned long long id = 0;
            // A stored line without a readable ID is skipped whole and leaves lastId and the gap
            // count as they were.
            if (idAt == std::string::npos || std::sscanf(entry.c_str() + idAt, "FrameID=%llu", &id) != 1) continue;
            // IDs 5, 6, 9 add 9 - 6 - 1 = 2. The first frame after a stop adds nothing, as lastId
            // still belongs to the acquisition before it.
            if (stored > 0 && id > lastId) passedOver += id - lastId - 1;
            lastId = id;
            ++stored;
            idsSeen = true;
            continue;
        }
        at = entry.find(stopNeedle);
        if (at == std::string::npos) continue;
        uint32_t received = 0, complete = 0, incomplete = 0;
        if (std::sscanf(entry.c_str() + at + stopNeedle.size(), "%u (Complete=%u, Incomplete=%u)", &received, &complete,
                        &incomplete) != 3)
            continue;
        // Reached only when all three numbers were read, so a malformed stop line neither counts
        // nor resets. With 2 IDs passed over and Incomplete=1, lost grows by 1; the comparison
        // below keeps the unsigned subtraction from wrapping.
        counts.known = true;
        ++counts.stops;
        counts.received += received;
        counts.complete += complete;
        counts.incomplete += incomplete;
        // Incomplete frames name no ID in the log; they are taken as frames passed over.
        if (passedOver > incomplete) counts.lost += passedOver - incomplete;
        // Clearing stored is enough to retire lastId. Gaps after the last stop line never reach
        // lost.
        stored = 0;
        passedOver = 0;
    }
    // Independent of known: stored frames without a stop line give idsKnown true and known false.
    counts.idsKnown = idsSeen;
    if (!counts.known) counts.whyNot = "its log has no stop line for channel " + std::to_string(channel);
    return counts;
}

AdapterVersions VersionsFromLog(const std::vector<std::string>& log) {
    AdapterVersions versions;
    const std::string adapterEntry = FindEntry(log, "GetVideoChannel: Adapter version: ");
    // 9 is the length of "version: ", so the rest of the entry from the version onward is kept.
    if (!adapterEntry.empty()) versions.adapter = adapterEntry.substr(adapterEntry.find("version: ") + 9);
    // "InitializeAdapter: SUCCESS. Korvex V1.5.0.0, ImageTransform V2.1.0.7", or FAILED with the same tail.
    std::string started = FindEntry(log, "InitializeAdapter: SUCCESS. ");
    if (started.empty()) started = FindEntry(log, "InitializeAdapter: FAILED. ");
    const size_t sdk = started.find("Korvex V");
    const size_t transform = started.find(", ImageTransform V");
    // Both names must be there in this order, or the length passed to substr would wrap; with no
    // start entry both searches give npos and the fields stay empty. The 2 below skips the comma
    // and blank.
    if (sdk != std::string::npos && transform != std::string::npos && transform > sdk) {
        versions.sdk = started.substr(sdk, transform - sdk);
        versions.transform = started.substr(transform + 2);
    }
    return versions;
}

}  // namespace zikhost
