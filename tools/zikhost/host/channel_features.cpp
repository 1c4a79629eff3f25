// channel_features.cpp - the feature callbacks of one channel.
#include "tools/zikhost/host/channel_features.h"

#include "host/feature_types.h"
#include "tools/zikhost/host/run_failure.h"

namespace zikhost {

namespace {

struct FeatureType {
    uint32_t code;
    const char* name;
};
constexpr FeatureType kFeatureTypes[] = {
    {kHostFeatureEnum, "enumeration"}, {kHostFeatureInt, "integer"},  {kHostFeatureFloat, "float"},
    {kHostFeatureCommand, "command"},  {kHostFeatureBool, "boolean"}, {kHostFeatureString, "string"},
};

// A listing call past its last position answers 1 without a text; with a text it failed.
bool PastTheEnd(const CallOutcome& outcome) {
    if (outcome.Succeeded()) return false;
    if (outcome.text.empty()) return true;
    throw AdapterFailure(outcome.text);
}

}  // namespace

std::string FeatureTypeName(uint32_t code) {
    for (const FeatureType& type : kFeatureTypes)
        if (type.code == code) return type.name;
    // Shown as signed, so a code of 4294967295 reads as "unsupported (-1)".
    return "unsupported (" + std::to_string(static_cast<int32_t>(code)) + ")";
}

ChannelFeatures::ChannelFeatures(const HostChannel& channel)
    : d_(channel.descriptor), id_(channel.descriptor.channelID) {}

// Asks for position 0, 1, 2 and so on until PastTheEnd sees a failure without a text. A failure
// with a text throws, so a broken listing is not returned as a short one. Texts left by successful
// calls are dropped without a warning.
std::vector<std::string> ChannelFeatures::Names() const {
    auto getName = Need(d_.GetFeatureName, "GetFeatureName");
    std::vector<std::string> names;
    for (int32_t index = 0; index >= 0; ++index) {
        char name[kHostTextSize] = {};
        if (PastTheEnd(Attempt([&](char* e) { return getName(e, id_, index, name); }))) break;
        names.push_back(TextOf(name, sizeof name));
    }
    return names;
}

// Any failure counts as not known, and the adapter's text is dropped, so asking about a missing
// feature neither throws nor prints.
bool ChannelFeatures::Has(const std::string& name) const {
    auto getType = Need(d_.GetFeatureType, "GetFeatureType");
    uint32_t type = 0;
    return Attempt([&](char* e) { return getType(e, id_, name.c_str(), &type); }).Succeeded();
}

uint32_t ChannelFeatures::Type(const std::string& name) const {
    auto getType = Need(d_.GetFeatureType, "GetFeatureType");
    uint32_t type = 0;
    Require("GetFeatureType", [&](char* e) { return getType(e, id_, name.c_str(), &type); });
    return type;
}

// Leaves the judgement to the caller: a failed call does not throw, and value is overwritten
// either way, with an empty text when the callee wrote none. Only an empty slot throws.
CallOutcome ChannelFeatures::Read(const std::string& name, std::string& value) const {
    auto read = Need(d_.ReadValue, "ReadValue");
    char buffer[kHostTextSize] = {};
    const CallOutcome outcome = Attempt([&](char* e) { return read(e, id_, name.c_str(), buffer); });
    value = TextOf(buffer, sizeof buffer);
    return outcome;
}

std::string ChannelFeatures::ReadValue(const std::string& name) const {
    // The type is asked first, so a command is turned down as a usage error before any read
    // reaches the adapter. Type itself throws for a feature the adapter does not know.
    if (Type(name) == kHostFeatureCommand)
        throw UsageError(name + " is a command and has no value: run it with \"zikhost exec\"");
    std::string value;
    const CallOutcome outcome = Read(name, value);
    if (!outcome.Succeeded())
        throw AdapterFailure(outcome.text.empty() ? SilentFailureText("ReadValue of " + name, outcome.result)
                                                  : outcome.text);
    if (!outcome.text.empty()) Warn(outcome.text);
    return value;
}

std::string ChannelFeatures::Attribute(const std::string& name, uint32_t selector) const {
    auto getAttr = Need(d_.GetFeatureAttr, "GetFeatureAttr");
    char answer[kHostTextSize] = {};
    // The answer is text for every selector; Readable compares it with exactly "True", so any
    // other spelling counts as not readable.
    Require("GetFeatureAttr", [&](char* e) { return getAttr(e, id_, name.c_str(), selector, answer); });
    return TextOf(answer, sizeof answer);
}

// Walks the positions as Names does and ends by the same rule; an enumeration whose first position
// is already past the end gives an empty list.
std::vector<std::string> ChannelFeatures::Entries(const std::string& name) const {
    auto getEntry = Need(d_.GetValidEnum, "GetValidEnum");
    std::vector<std::string> entries;
    for (int32_t index = 0; index >= 0; ++index) {
        char entry[kHostTextSize] = {};
        if (PastTheEnd(Attempt([&](char* e) { return getEntry(e, id_, name.c_str(), index, entry); }))) break;
        entries.push_back(TextOf(entry, sizeof entry));
    }
    return entries;
}

void ChannelFeatures::Write(const std::string& name, const std::string& value) const {
    auto write = Need(d_.WriteValue, "WriteValue");
    // The feature's name goes into the label, so a failure without a text still tells which
    // feature was refused.
    Require("WriteValue of " + name, [&](char* e) { return write(e, id_, name.c_str(), value.c_str()); });
}

void ChannelFeatures::Execute(const std::string& name) const {
    auto execute = Need(d_.ExecuteCommand, "ExecuteCommand");
    Require("ExecuteCommand of " + name, [&](char* e) { return execute(e, id_, name.c_str()); });
}

}  // namespace zikhost
