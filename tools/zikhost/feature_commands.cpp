// feature_commands.cpp - "zikhost features / get / set / exec": camera features by name.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "adapter/host/feature_types.h"
#include "tools/zikhost/adapter_call.h"
#include "tools/zikhost/commands.h"
#include "tools/zikhost/run_failure.h"
#include "tools/zikhost/text_table.h"

namespace zikhost {

namespace {

// The host's feature types by name.
struct FeatureType {
    // Compared with the number that GetFeatureType wrote; the name beside it is used for display
    // only.
    uint32_t code;
    const char* name;
};
// A type without a row here is still listed, but TypeName shows it as unsupported with its number.
constexpr FeatureType kFeatureTypes[] = {
    {kHostFeatureEnum, "enumeration"}, {kHostFeatureInt, "integer"}, {kHostFeatureFloat, "float"},
    {kHostFeatureCommand, "command"},  {kHostFeatureBool, "boolean"}, {kHostFeatureString, "string"},
};

// GetFeatureAttr's selectors.
constexpr uint32_t kDescription = 1;
// The adapter answers this selector and the next with a text, and the callers take only the exact
// word "True" as yes.
constexpr uint32_t kReadable = 2;
constexpr uint32_t kWritable = 3;

std::string TypeName(uint32_t code) {
    for (const FeatureType& type : kFeatureTypes)
        if (type.code == code) return type.name;
    // The cast shows codes with the top bit set as negative numbers: 0xFFFFFFFF reads "unsupported
    // (-1)" rather than 4294967295.
    return "unsupported (" + std::to_string(static_cast<int32_t>(code)) + ")";
}

// The feature callbacks of one channel, each judged by its result.
class ChannelFeatures {
public:
    // Keeps a reference to the channel's descriptor, not a copy, so the channel must outlive this
    // object. The commands below use it only within one call.
    explicit ChannelFeatures(const HostChannel& channel) : d_(channel.descriptor), id_(channel.descriptor.channelID) {}

    // Asks for one index after another from 0, as no count is asked of the adapter. A failure
    // without a text ends the list normally; a failure with a text is thrown, and the names
    // gathered so far are lost.
    std::vector<std::string> Names() const {
        auto getName = Need(d_.GetFeatureName, "GetFeatureName");
        std::vector<std::string> names;
        for (int32_t index = 0; index >= 0; ++index) {
            // A new zeroed buffer for each index, so that nothing of the previous name can show
            // through.
            char name[kHostTextSize] = {};
            const CallOutcome outcome = Attempt([&](char* e) { return getName(e, id_, index, name); });
            if (!outcome.Succeeded()) {
                // Past the last feature the adapter answers 1 without a text.
                if (outcome.text.empty()) break;
                throw AdapterFailure(outcome.text);
            }
            names.push_back(TextOf(name, sizeof name));
        }
        return names;
    }

    // The caller gets only the type; the outcome of the call is left to Require. Read below works
    // the other way and returns its outcome.
    uint32_t Type(const std::string& name) const {
        auto getType = Need(d_.GetFeatureType, "GetFeatureType");
        uint32_t type = 0;
        Require("GetFeatureType", [&](char* e) { return getType(e, id_, name.c_str(), &type); });
        return type;
    }

    // Returns the outcome of the call so that the caller decides what a failure means:
    // ListFeatures writes it into the row and goes on, while ReadForGet throws.
    CallOutcome Read(const std::string& name, std::string& value) const {
        auto read = Need(d_.ReadValue, "ReadValue");
        char buffer[kHostTextSize] = {};
        const CallOutcome outcome = Attempt([&](char* e) { return read(e, id_, name.c_str(), buffer); });
        // The value is set after a failed call too. The buffer starts zeroed, so it is empty if
        // the adapter wrote nothing.
        value = TextOf(buffer, sizeof buffer);
        return outcome;
    }

    std::string Attribute(const std::string& name, uint32_t selector) const {
        auto getAttr = Need(d_.GetFeatureAttr, "GetFeatureAttr");
        char answer[kHostTextSize] = {};
        Require("GetFeatureAttr", [&](char* e) { return getAttr(e, id_, name.c_str(), selector, answer); });
        return TextOf(answer, sizeof answer);
    }

    // Ends by the same rule as Names: an empty failure text closes the list, any other text is an
    // error.
    std::vector<std::string> Entries(const std::string& name) const {
        auto getEntry = Need(d_.GetValidEnum, "GetValidEnum");
        std::vector<std::string> entries;
        for (int32_t index = 0; index >= 0; ++index) {
            char entry[kHostTextSize] = {};
            const CallOutcome outcome = Attempt([&](char* e) { return getEntry(e, id_, name.c_str(), index, entry); });
            if (!outcome.Succeeded()) {
                if (outcome.text.empty()) break;  // past the last available entry
                throw AdapterFailure(outcome.text);
            }
            entries.push_back(TextOf(entry, sizeof entry));
        }
        return entries;
    }

    void Write(const std::string& name, const std::string& value) const {
        auto write = Need(d_.WriteValue, "WriteValue");
        // The feature's name is part of the label, so a message built from it can say which write
        // it concerns.
        Require("WriteValue of " + name, [&](char* e) { return write(e, id_, name.c_str(), value.c_str()); });
    }

    void Execute(const std::string& name) const {
        auto execute = Need(d_.ExecuteCommand, "ExecuteCommand");
        Require("ExecuteCommand of " + name, [&](char* e) { return execute(e, id_, name.c_str()); });
    }

private:
    const VideoChannelDescriptor& d_;
    int64_t id_;
};

// The separator goes in front of a text once something has been joined: "A" and "B" give "A, B",
// and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

std::string Access(bool readable, bool writable) {
    // The result has two characters in every case ("RW", "R-", "-W" or "--"), so a missing right
    // is visible by its place.
    return std::string(readable ? "R" : "-") + (writable ? "W" : "-");
}

// The value as read, or failure for any type but a command; commands have none.
std::string ReadForGet(const ChannelFeatures& features, const std::string& name) {
    // Checked before the read, so a command is refused with advice and ReadValue is not called for
    // it.
    if (features.Type(name) == kHostFeatureCommand)
        throw UsageError(name + " is a command and has no value: run it with \"zikhost exec\"");
    std::string value;
    const CallOutcome outcome = features.Read(name, value);
    if (!outcome.Succeeded())
        throw AdapterFailure(outcome.text.empty() ? SilentFailureText("ReadValue of " + name, outcome.result)
                                                  : outcome.text);
    // A successful call can still bring a text; it is passed on as a warning, and the value is
    // returned all the same.
    if (!outcome.text.empty()) Warn(outcome.text);
    return value;
}

}  // namespace

int ListFeatures(HostSession& session, int32_t channelId) {
    const ChannelFeatures features(session.Use(channelId));
    TextTable table({"feature", "type", "access", "value"});
    int unreadable = 0;
    for (const std::string& name : features.Names()) {
        const uint32_t type = features.Type(name);
        // The read comes first: it opens the camera, and entries and access flags of a closed
        // camera are not available.
        std::string value;
        const CallOutcome read = features.Read(name, value);
        const bool readable = features.Attribute(name, kReadable) == "True";
        const bool writable = features.Attribute(name, kWritable) == "True";
        // Tested ahead of the read's outcome, so a command whose read fails is neither shown as
        // failed nor counted.
        if (type == kHostFeatureCommand) {
            value = "(command)";
        } else if (!read.Succeeded()) {
            // A failed read counts against the exit code only if the feature says it is readable;
            // otherwise the row shows "(not readable)" and the listing remains a success.
            if (readable) ++unreadable;
            value = readable ? "(read failed: " + (read.text.empty() ? SilentFailureText("ReadValue", read.result) : read.text) + ")"
                             : "(not readable)";
        }
        table.Add({name, TypeName(type), Access(readable, writable), value});
        const std::string description = features.Attribute(name, kDescription);
        if (!description.empty()) table.AddNote("    " + description);
        // The entries are asked for only with enumerations, and by now the read above has been
        // made for this feature.
        if (type == kHostFeatureEnum) table.AddNote("    entries: " + Joined(features.Entries(name)));
    }
    // Printed before the check below, so the user sees every row even when the command then fails.
    table.Print(stdout);
    if (unreadable > 0)
        throw AdapterFailure(std::to_string(unreadable) + " readable feature(s) could not be read (see above)");
    return kExitSuccess;
}

int GetFeature(HostSession& session, int32_t channelId, const std::string& name) {
    const ChannelFeatures features(session.Use(channelId));
    std::printf("%s\n", ReadForGet(features, name).c_str());
    return kExitSuccess;
}

int SetFeature(HostSession& session, int32_t channelId, const std::string& name, const std::string& value) {
    const ChannelFeatures features(session.Use(channelId));
    // Refused before the write, so WriteValue is not called for a command.
    if (features.Type(name) == kHostFeatureCommand)
        throw UsageError(name + " is a command and takes no value: run it with \"zikhost exec\"");
    // The write must come before the read that follows it, because the printed value is what the
    // camera then holds. Asking for 5000 where the range ends at 1000 can thus print 1000.
    features.Write(name, value);
    // The adapter fits numbers into the feature's range without saying so: show what was set.
    if (features.Attribute(name, kReadable) == "True")
        std::printf("%s = %s\n", name.c_str(), ReadForGet(features, name).c_str());
    else
        std::printf("%s set\n", name.c_str());
    return kExitSuccess;
}

int ExecuteFeature(HostSession& session, int32_t channelId, const std::string& name) {
    const ChannelFeatures features(session.Use(channelId));
    // The name is passed on without a look at its type, so it is the callback that judges it. The
    // line below is reached only if Execute did not throw.
    features.Execute(name);
    std::printf("%s executed\n", name.c_str());
    return kExitSuccess;
}

}  // namespace zikhost
