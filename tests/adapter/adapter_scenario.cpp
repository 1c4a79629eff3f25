// adapter_scenario.cpp - a host program for tests that need a process of their own: it hands
// out every channel and then either unloads the adapter or simply ends.
//
//   adapter_scenario unload   hand out, unload the library, then end
//   adapter_scenario end      hand out, end the process with the library loaded
#include <cstdio>
#include <cstring>

#include "tools/adapter_loader.h"

namespace {
// Kept in a global so that, in "end" mode, the library is still loaded (and reachable) when the
// process ends.
AdapterLibrary* adapter = nullptr;
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "unload") != 0 && std::strcmp(argv[1], "end") != 0)) {
        std::fprintf(stderr, "usage: adapter_scenario unload|end\n");
        return 2;
    }
    adapter = new AdapterLibrary(AdapterLibrary::DefaultPath());
    if (!adapter->Loaded()) return 3;
    int channels = 0;
    for (int32_t channel = 0; channel < 16; ++channel) {
        char errorText[kHostTextSize] = {};
        VideoChannelDescriptor descriptor = {};
        descriptor.layoutLevel = 609;
        if (adapter->GetVideoChannel(errorText, channel, &descriptor) != 0) break;
        ++channels;
    }
    std::printf("handed out %d channel(s)\n", channels);
    std::fflush(stdout);
    if (std::strcmp(argv[1], "unload") == 0) {
        delete adapter;  // unloads: the adapter's exit handler runs inside
        adapter = nullptr;
        std::printf("unloaded\n");
    }
    // "end": the library stays loaded until the process ends.
    return 0;
}
