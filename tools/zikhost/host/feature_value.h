// feature_value.h - a feature value as a user types it, checked against the feature's type
// before anything is written, and the camera's value read back after the write.
//
// The adapter parses what it is given leniently ("abc" is 0 for an integer, "1" is false for a
// boolean) and fits numbers into the feature's range without a word, so zikhost checks the text
// first and compares what the camera took afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zikhost/host/channel_features.h"

namespace zikhost {

// The text WriteValue is given for `value`, typed as a feature of host type `type`; UsageError
// when the value is not one. An enumeration's entry passes as it is: see CheckEntry.
std::string ValueForWrite(const std::string& name, uint32_t type, const std::string& value);

// True when `readBack` (ReadValue's text) is the value `written` (ValueForWrite's text).
bool TookAsAsked(uint32_t type, const std::string& written, const std::string& readBack);

// A write checked before it is made.
struct PreparedWrite {
    std::string name;
    std::string asked;  // as the user typed it
    std::string text;   // as WriteValue gets it
    uint32_t type = 0;
};

// The feature's type from the adapter, then the check: UsageError for a command, a type the
// adapter cannot write, or a value of the wrong kind. Needs no open camera.
PreparedWrite PrepareWrite(const ChannelFeatures& features, const std::string& name, const std::string& value);

// For an enumeration, UsageError unless the value is one of its available entries now. The
// entries need the camera open: a closed one is opened by a read (without the packet size
// negotiation of a setup, so an acquisition checks its entries after its setup).
void CheckEntry(const ChannelFeatures& features, const PreparedWrite& write);

// What a checked write left on the camera.
struct WriteResult {
    bool readable = false;  // false: the feature cannot be read back
    std::string took;       // the value read back
};

// Writes, reads back, and warns with both values when the camera took another than asked.
WriteResult ApplyWrite(const ChannelFeatures& features, const PreparedWrite& write);

}  // namespace zikhost
