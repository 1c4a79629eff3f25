// list_command.cpp - "zikhost list": every channel the adapter hands out.
//
// The descriptors start zeroed, so a field the adapter did not write reads as zero and is shown
// as not available.
#include <cstdio>
#include <string>

#include "tools/zikhost/commands/commands.h"
#include "tools/zikhost/host/adapter_call.h"
#include "tools/zikhost/host/run_failure.h"
#include "tools/zikhost/host/text_table.h"

namespace zikhost {

namespace {

// Prints one table row for each channel the adapter hands out, usable or not, and then their
// count. The helpers turn descriptor fields into text and put this marker where a field is empty
// or zero, so a zero the adapter really wrote looks the same as one it left alone.
const char* const kNotAvailable = "n/a";

std::string TextField(const char* field) {
    const std::string text = TextOf(field, kHostTextSize);
    return text.empty() ? kNotAvailable : text;
}

std::string Formatted(const char* format, double value) {
    if (value == 0.0) return kNotAvailable;
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string ImageSize(const VideoChannelDescriptor& d) {
    // Only a size with both sides zero counts as missing; a width of 640 with a height of 0 is
    // shown as "640 x 0".
    if (d.width == 0 && d.height == 0) return kNotAvailable;
    return std::to_string(d.width) + " x " + std::to_string(d.height);
}

}  // namespace

int ListChannels(HostSession& session) {
    // The channels are read only after this call, which has the adapter hand them out.
    session.HandOut();
    TextTable table(
        {"channel", "status", "display name", "serial number", "size (pixels)", "exposure (s)", "min. exposure (us)"});
    for (const HostChannel& channel : session.Channels()) {
        const VideoChannelDescriptor& d = channel.descriptor;
        table.Add({std::to_string(channel.id), channel.Usable() ? "ready" : "failed", TextField(d.displayName),
                   TextField(d.serialNumber), ImageSize(d), Formatted("%.6f", d.exposureTime),
                   Formatted("%.1f", d.exposureTimeMin)});
        // The hand-out text of a failed channel explains the row and becomes a note under it. A
        // usable channel may carry a text too, which goes out as a warning instead.
        if (!channel.Usable())
            table.AddNote("  not usable: " +
                          (channel.handOutText.empty() ? "the camera could not be opened" : channel.handOutText));
        else if (!channel.handOutText.empty())
            Warn(channel.handOutText);
    }
    if (!session.Channels().empty()) table.Print(stdout);
    std::printf("%zu channel(s)\n", session.Channels().size());
    // Finding no channel is not a failure: the count of 0 goes to stdout, the advice to stderr,
    // and the command still returns success.
    if (session.Channels().empty()) std::fprintf(stderr, "zikhost: %s\n", session.NoCameraAdvice().c_str());
    return kExitSuccess;
}

}  // namespace zikhost
