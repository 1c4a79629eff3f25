// log_witness.h - whether this run's adapter wrote its log file, judged from what the file holds,
// and the facts a host can only learn from it (versions, the adapter's own frame counts).
//
// The adapter empties its log at every start for channel 0 and opens it with a start banner
// whose entries carry the time of day. A file's modification time is no witness (Wine does not
// keep it up to date); the banner's time against this run's start, and the file as it was before
// the start, are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zikhost {

enum class LogVerdict {
    kWritten,  // this run's start wrote the file
    kOff,      // it did not: the log is switched off (or cannot be written)
    kUnknown,  // the file does not say
};

struct LogWitness {
    LogVerdict verdict = LogVerdict::kUnknown;
    std::string path;    // where the adapter writes its log; empty when the documents folder is not available
    std::string reason;  // for kOff and kUnknown: what the file showed
    bool Written() const { return verdict == LogVerdict::kWritten; }
    // "<path> (written by this run)", "switched off (...)", "zikhost cannot tell ...", for messages.
    std::string Described() const;
    // Why what only the log tells is not known: "its log is switched off ..." and the like.
    std::string WhyUnread() const;
};

// The log file as it was just before the start for channel 0, and the time of that start.
class LogWatch {
public:
    LogWatch();  // now
    // The verdict, taken once the start for channel 0 returned.
    LogWitness Judge() const;

private:
    int64_t startMs_ = 0;  // the time of day in milliseconds, as the adapter's entries show it
    bool existed_ = false;
    uintmax_t size_ = 0;
    std::string firstLine_;
};

// The adapter's log entries without their time prefix; false when there is no log file.
bool ReadAdapterLog(std::vector<std::string>& messages);

// The first entry containing `needle`, empty when there is none.
std::string FindEntry(const std::vector<std::string>& log, const std::string& needle);

// The adapter's own count of one channel's frames, summed over the stop lines of every start of
// the run, and the frames the camera passed over: between the first and the last frame of each
// start, the frame IDs the adapter stored no frame of and counted no incomplete one for.
struct AdapterFrameCounts {
    bool known = false;
    std::string whyNot;  // when not known
    uint32_t received = 0, complete = 0, incomplete = 0;
    int32_t stops = 0;      // the stop lines summed
    bool idsKnown = false;  // the stored frames named their frame IDs
    uint64_t lost = 0;      // with idsKnown
};
AdapterFrameCounts FrameCountsFromLog(const LogWitness& witness, int32_t channel);
// The same from the log's entries.
AdapterFrameCounts FrameCountsFromEntries(const std::vector<std::string>& log, int32_t channel);

// The versions the adapter names in its start banner, each empty when the log does not name it.
struct AdapterVersions {
    std::string adapter;    // "V2.0.1.a10ebda8"
    std::string sdk;        // "Korvex V1.5.0.0"
    std::string transform;  // "ImageTransform V2.1.0.7"
};
AdapterVersions VersionsFromLog(const std::vector<std::string>& log);

}  // namespace zikhost
