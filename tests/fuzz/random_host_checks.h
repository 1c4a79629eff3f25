// random_host_checks.h - the random host's buffers with guard areas, and the invariants that need
// no model of the adapter's state: domains of results and status words, image sizes from the
// attributes, and the log's line numbers naming one call site each.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/image_attributes.h"

namespace randomhost {

constexpr uint8_t kHostFill = 0xA5;
constexpr size_t kGuardBytes = 64;

// A host buffer of `size` bytes pre-filled with kHostFill, followed by a guard area: kGuardBytes, or
// more where an overrun may be a multiple of the buffer (an image converted where it was to be
// copied), so that it lands in the guard and not in the heap beyond.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size, size_t guard = kGuardBytes) : size_(size), bytes_(size + guard, kHostFill) {}
    uint8_t* get() { return bytes_.data(); }
    size_t size() const { return size_; }
    bool GuardUntouched() const;
    bool Untouched(size_t from, size_t to) const;
    // The last bytes of [from, to) are not all the fill: the adapter wrote that far.
    bool WrittenUpTo(size_t from, size_t to) const;

private:
    size_t size_;
    std::vector<uint8_t> bytes_;
};

// The bytes a host reserves for an image it was told about: width x height pixels of the type.
// 0 for a type a host does not know.
uint64_t HostImageBytes(const ImageAttributes& attributes);
bool KnownImageType(uint32_t type);

// An empty string when the attributes of a waiting frame are consistent, else what is wrong.
std::string AttributesProblem(const ImageAttributes& attributes);

// The image the adapter wrote with status 0 fills what the attributes announced: every plane of a
// colour image, the whole of a mono one. An empty string when it does.
std::string ImageProblem(const GuardedBuffer& image, const ImageAttributes& attributes);

// Error texts the host was given, matched to the log's entries: the line number in an entry's
// prefix names its call site. The prefix names no file, so two sites may share a number; four
// texts of different words from three callbacks or more under one number are one site logging
// on everyone's behalf.
class LineLedger {
public:
    void Reported(const std::string& callback, const std::string& text);
    // Reads log entries ("[hh:mm:ss:mmm Lnnnnn] text"); an empty string, or the texts that share
    // a line number.
    std::string Scan(const std::string& logText);
    size_t Matched() const { return matched_; }

private:
    std::mutex mutex_;
    std::map<std::string, std::set<std::string>> callbacksOfText_;  // text -> callbacks
    std::map<unsigned, std::map<std::string, std::pair<std::string, std::string>>>
        sites_;  // line -> shape -> (callback, text)
    size_t matched_ = 0;
};

// A text's words without its label, severity, numbers and quoted values.
std::string TextShape(const std::string& text);

}  // namespace randomhost
