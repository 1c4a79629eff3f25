// feature_commands.cpp - "zikhost features / get / set / exec": camera features by name.
#include <cstdio>
#include <string>
#include <vector>

#include "host/feature_types.h"
#include "tools/zikhost/commands/commands.h"
#include "tools/zikhost/host/channel_features.h"
#include "tools/zikhost/host/feature_value.h"
#include "tools/zikhost/host/run_failure.h"
#include "tools/zikhost/host/text_table.h"

namespace zikhost {

namespace {

std::string Access(bool readable, bool writable) { return std::string(readable ? "R" : "-") + (writable ? "W" : "-"); }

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
        const bool readable = features.Readable(name);
        const bool writable = features.Attribute(name, kAttrWritable) == "True";
        if (type == kHostFeatureCommand) {
            value = "(command)";
        } else if (!read.Succeeded()) {
            if (readable) ++unreadable;
            value = readable ? "(read failed: " +
                                   (read.text.empty() ? SilentFailureText("ReadValue", read.result) : read.text) + ")"
                             : "(not readable)";
        }
        table.Add({name, FeatureTypeName(type), Access(readable, writable), value});
        const std::string description = features.Attribute(name, kAttrDescription);
        if (!description.empty()) table.AddNote("    " + description);
        if (type == kHostFeatureEnum) table.AddNote("    entries: " + Joined(features.Entries(name)));
    }
    table.Print(stdout);
    if (unreadable > 0)
        throw AdapterFailure(std::to_string(unreadable) + " readable feature(s) could not be read (see above)");
    return kExitSuccess;
}

int GetFeature(HostSession& session, int32_t channelId, const std::string& name) {
    const ChannelFeatures features(session.Use(channelId));
    std::printf("%s\n", features.ReadValue(name).c_str());
    return kExitSuccess;
}

int SetFeature(HostSession& session, int32_t channelId, const std::string& name, const std::string& value) {
    const ChannelFeatures features(session.Use(channelId));
    const PreparedWrite write = PrepareWrite(features, name, value);
    CheckEntry(features, write);
    const WriteResult result = ApplyWrite(features, write);
    if (result.readable)
        std::printf("%s = %s\n", name.c_str(), result.took.c_str());
    else
        std::printf("%s set\n", name.c_str());
    return kExitSuccess;
}

int ExecuteFeature(HostSession& session, int32_t channelId, const std::string& name) {
    const ChannelFeatures features(session.Use(channelId));
    features.Execute(name);
    std::printf("%s executed\n", name.c_str());
    return kExitSuccess;
}

}  // namespace zikhost
