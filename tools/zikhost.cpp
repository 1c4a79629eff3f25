// zikhost.cpp - the reference host: loads the adapter and lists its video channels.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/adapter_loader.h"

namespace {

// Loads the adapter, from --adapter or the default path, and prints one line per channel it
// describes. main checks Loaded() before ListChannels runs, because each query goes through the
// export's pointer. A wrong command exits with 2, a failed load with 1, a listing with 0.
int ListChannels(const AdapterLibrary& adapter) {
    int listed = 0;
    // The host asks for channels 0, 1, 2, ... until the adapter answers 1; bounded all the same.
    for (int32_t channel = 0; channel < 1024; ++channel) {
        char errorText[kHostTextSize] = {};
        VideoChannelDescriptor descriptor = {};
        descriptor.layoutLevel = 609;
        if (adapter.GetVideoChannel(errorText, channel, &descriptor) != 0) {
            // A refusal of channel 0 that left a text explains the empty list; a later refusal
            // just ends it.
            if (channel == 0 && errorText[0]) std::fprintf(stderr, "zikhost: %s\n", errorText);
            break;
        }
        // Counted before the status check: one usable and one unusable channel give "2
        // channel(s)".
        ++listed;
        if (descriptor.status != 0) {
            std::printf("channel %d: %s (serial %s) - not usable: %s\n", channel, descriptor.displayName,
                        descriptor.serialNumber, errorText);
            continue;
        }
        std::printf("channel %d: %s (serial %s) %dx%d, exposure %.6f s (min %.1f us)\n", channel,
                    descriptor.displayName, descriptor.serialNumber, descriptor.width, descriptor.height,
                    descriptor.exposureTime, descriptor.exposureTimeMin);
    }
    std::printf("%d channel(s)\n", listed);
    return 0;
}

void Usage() { std::fprintf(stderr, "usage: zikhost [--adapter PATH] list\n"); }

}  // namespace

int main(int argc, char** argv) {
    std::string adapterPath = AdapterLibrary::DefaultPath();
    std::string command;
    for (int i = 1; i < argc; ++i) {
        // A trailing --adapter without a path falls through to the command and so ends in the
        // usage text.
        if (std::strcmp(argv[i], "--adapter") == 0 && i + 1 < argc)
            adapterPath = argv[++i];
        else
            command = argv[i];
    }
    if (command != "list") {
        Usage();
        return 2;
    }
    AdapterLibrary adapter(adapterPath);
    if (!adapter.Loaded()) {
        std::fprintf(stderr, "zikhost: cannot load the adapter %s\n", adapterPath.c_str());
        return 1;
    }
    return ListChannels(adapter);
}
