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

// Lists, reads, writes and runs the features of one channel's camera. Each command takes the
// channel from session.Use and wraps it in ChannelFeatures; those that work on one name pass it
// through TypeOf first, so that a mistyped name fails early with suggestions. Access flags are
// asked for only after a Read, since the read opens the camera. Setting and running stop before
// the write or the run when the feature is not writable. A request that does not fit the feature
// ends in UsageError, and a value that cannot be read in AdapterFailure.
std::string Access(bool readable, bool writable) { return std::string(readable ? "R" : "-") + (writable ? "W" : "-"); }

// Whether `a` becomes `b` by one letter changed, added or taken away.
bool OneEditApart(const std::string& a, const std::string& b) {
    // Both lines test the same condition, so two strings of equal length still become two
    // different references, a and b in that order.
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    // The subtraction is unsigned and cannot wrap, because longer is at least as long as shorter.
    // Equal strings must leave here: below, i would reach their end and compare would get a start
    // past it, which throws.
    if (longer.size() - shorter.size() > 1 || a == b) return false;
    size_t i = 0;
    while (i < shorter.size() && shorter[i] == longer[i]) ++i;
    // A changed letter is passed over in both strings, an added one in the longer string only.
    // "Gama" and "Gamma" part at i = 3 with skip 0, so "a" is compared with "a"; "Gain" and "Gaim"
    // part at i = 3 with skip 1, and both rests are empty.
    const size_t skip = longer.size() == shorter.size() ? 1 : 0;
    return shorter.compare(i + skip, std::string::npos, longer, i + 1, std::string::npos) == 0;
}

// The feature's type. A name the camera does not know fails as the adapter says, with the names
// one edit away.
uint32_t TypeOf(const ChannelFeatures& features, const std::string& name) {
    try {
        return features.Type(name);
    } catch (const AdapterFailure& failure) {
        std::vector<std::string> near;
        for (const std::string& known : features.Names())
            if (OneEditApart(known, name)) near.push_back(known);
        // With no near name the bare throw passes the adapter's failure on unchanged.
        if (near.empty()) throw;
        throw AdapterFailure(std::string(failure.what()) + " (did you mean " + Joined(near) + "?)");
    }
}

// The camera's access to the feature, read once it is open (a closed camera tells none).
struct FeatureAccess {
    bool readable = false, writable = false;
    std::string Shown() const { return Access(readable, writable); }
};
FeatureAccess AccessOf(const ChannelFeatures& features, const std::string& name) {
    // Neither the value nor the outcome matters here: the read is made to open the camera, and
    // must stay ahead of the two flags.
    std::string ignored;
    features.Read(name, ignored);
    return {features.Readable(name), features.Attribute(name, kAttrWritable) == "True"};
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
        const bool readable = features.Readable(name);
        const bool writable = features.Attribute(name, kAttrWritable) == "True";
        // The read of a command serves only to open the camera; its outcome is overwritten here
        // and a failure is not counted.
        if (type == kHostFeatureCommand) {
            value = "(command)";
        } else if (!read.Succeeded()) {
            // Only a feature that claims to be readable counts as a failure. A write-only one is
            // shown as "(not readable)" with access "-W" and leaves the exit code alone.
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
    // The table is printed before the throw, so the rows that could be read are shown even when
    // the command ends in failure.
    table.Print(stdout);
    if (unreadable > 0)
        throw AdapterFailure(std::to_string(unreadable) + " readable feature(s) could not be read (see above)");
    return kExitSuccess;
}

int GetFeature(HostSession& session, int32_t channelId, const std::string& name) {
    const ChannelFeatures features(session.Use(channelId));
    // A command skips this block, and so does not get the access message; ReadValue below deals
    // with it.
    if (TypeOf(features, name) != kHostFeatureCommand) {
        std::string value;
        if (features.Read(name, value).Succeeded()) {
            std::printf("%s\n", value.c_str());
            return kExitSuccess;
        }
        // The read opened the camera: its access flags tell why there is no value.
        const bool writable = features.Attribute(name, kAttrWritable) == "True";
        if (!features.Readable(name))
            throw UsageError(name + (writable ? " is write-only" : " is not available now") + " (access " +
                             Access(false, writable) + "): the camera tells no value for it");
    }
    std::printf("%s\n", features.ReadValue(name).c_str());
    return kExitSuccess;
}

int SetFeature(HostSession& session, int32_t channelId, const std::string& name, const std::string& value) {
    const ChannelFeatures features(session.Use(channelId));
    // The type itself is not used; the call makes an unknown name fail here, before anything is
    // prepared or written.
    TypeOf(features, name);
    const PreparedWrite write = PrepareWrite(features, name, value);
    const FeatureAccess access = AccessOf(features, name);
    if (!access.writable)
        throw UsageError(name + (access.readable ? " is read-only" : " is not available now") + " (access " +
                         access.Shown() + "): nothing was written");
    // The entry check comes after AccessOf, because the entries of a closed camera are not
    // available and AccessOf has made the read that opens it.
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
    const uint32_t type = TypeOf(features, name);
    if (type != kHostFeatureCommand)
        throw UsageError(name + " is a feature of type " + FeatureTypeName(type) +
                         ", not a command: write it with \"zikhost set\"; nothing was run");
    // The type check above needs no open camera, so a wrong kind of feature is refused before this
    // read. Whether a command can run now is judged by its writable flag alone.
    const FeatureAccess access = AccessOf(features, name);
    if (!access.writable) throw UsageError(name + " cannot be run now (access " + access.Shown() + ")");
    features.Execute(name);
    std::printf("%s executed\n", name.c_str());
    return kExitSuccess;
}

}  // namespace zikhost
