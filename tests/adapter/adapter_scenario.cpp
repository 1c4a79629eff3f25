// adapter_scenario.cpp - a host program for tests that need a process of their own: it hands
// out every channel and then either unloads the adapter or simply ends.
//
//   adapter_scenario unload            hand out, unload the library, then end
//   adapter_scenario end               hand out, end the process with the library loaded
//   adapter_scenario unload-acquiring  the same, with acquisition running on every channel
//   adapter_scenario end-acquiring       (each camera opened, started and seen to deliver)
//   adapter_scenario end-busy          hand out, then end while one host thread runs the command
//                                      "Hang" (which never completes) and another reads, in loops
//   adapter_scenario unload-busy       hand out, then unload while a host thread is inside the
//                                      command "Slow" (the simulator delays its run well beyond the
//                                      exit handler's wait), and end without waiting for it
//   adapter_scenario unload-busy-return  the same, and then wait for the thread's call to return
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/image_attributes.h"
#include "tools/adapter_loader.h"

namespace {

// Kept in globals so that, in the "end" modes, the library and the descriptors are still there
// (and reachable) when the process ends: the busy mode's threads use them to the last.
AdapterLibrary* adapter = nullptr;
std::vector<VideoChannelDescriptor>* descriptors = nullptr;

// Opens the channel's camera (a feature read does), starts it and fetches a few images.
bool Acquire(VideoChannelDescriptor& descriptor, int64_t channel) {
    char errorText[kHostTextSize] = {};
    char value[kHostTextSize] = {};
    if (descriptor.ReadValue(errorText, channel, "Width", value) != 0) return false;
    if (descriptor.StartAcquisition(errorText, channel) != 0) return false;
    std::vector<uint8_t> image(1 << 16);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int fetched = 0; fetched < 3;) {
        if (std::chrono::steady_clock::now() > until) return false;
        uint32_t status = kImageStatusEmpty;
        if (descriptor.GetImage(errorText, channel, image.data(), &status) == 0 && status == kImageStatusReady)
            ++fetched;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Host threads still inside the adapter when `main` returns: one in the command "Hang", which
// never completes (each call polls for it a while), one reading a value and the image status.
void StartBusyThreads(VideoChannelDescriptor& descriptor) {
    std::thread([&descriptor] {
        char errorText[kHostTextSize] = {};
        for (;;) descriptor.ExecuteCommand(errorText, 0, "Hang");
    }).detach();
    std::thread([&descriptor] {
        char errorText[kHostTextSize] = {};
        char value[kHostTextSize] = {};
        uint32_t status = 0;
        for (;;) {
            descriptor.ReadValue(errorText, 0, "Width", value);
            descriptor.GetImageStatus(errorText, 0, &status);
        }
    }).detach();
}

// A host thread that opens channel 0's camera (a read does) and then runs the command "Slow",
// which stays in the SDK a while; `inside` is set between the two, `answer` once it returned.
std::atomic<bool> inside{false};
std::atomic<int> answer{-1};
std::thread StartSlowCommand(VideoChannelDescriptor& descriptor) {
    return std::thread([&descriptor] {
        char errorText[kHostTextSize] = {};
        char value[kHostTextSize] = {};
        descriptor.ReadValue(errorText, 0, "Width", value);
        inside = true;
        answer = static_cast<int>(descriptor.ExecuteCommand(errorText, 0, "Slow"));
    });
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 2 ? argv[1] : "";
    const bool slow = mode == "unload-busy" || mode == "unload-busy-return";
    const bool unload = mode == "unload" || mode == "unload-acquiring" || slow;
    const bool acquiring = mode == "unload-acquiring" || mode == "end-acquiring";
    const bool busy = mode == "end-busy";
    if (!unload && !acquiring && !busy && mode != "end") {
        std::fprintf(stderr,
                     "usage: adapter_scenario "
                     "unload|end|unload-acquiring|end-acquiring|end-busy|unload-busy|unload-busy-return\n");
        return 2;
    }
    adapter = new AdapterLibrary(AdapterLibrary::DefaultPath());
    if (!adapter->Loaded()) return 3;
    descriptors = new std::vector<VideoChannelDescriptor>(16);
    int channels = 0;
    for (int32_t channel = 0; channel < 16; ++channel) {
        char errorText[kHostTextSize] = {};
        VideoChannelDescriptor& descriptor = (*descriptors)[channel];
        descriptor = {};
        descriptor.layoutLevel = 609;
        if (adapter->GetVideoChannel(errorText, channel, &descriptor) != 0) break;
        ++channels;
    }
    std::printf("handed out %d channel(s)\n", channels);
    for (int channel = 0; acquiring && channel < channels; ++channel) {
        if (!Acquire((*descriptors)[channel], channel)) return 4;
    }
    if (acquiring) std::printf("acquiring on %d channel(s)\n", channels);
    if (busy && channels > 0) {
        StartBusyThreads((*descriptors)[0]);
        // Long enough for both threads to be inside their calls again and again.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::printf("ending while busy\n");
    }
    std::thread slowThread;
    if (slow && channels > 0) {
        slowThread = StartSlowCommand((*descriptors)[0]);
        while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Long enough for the thread to be inside the command's run, short beside its delay.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::printf("unloading while busy\n");
    }
    std::fflush(stdout);
    if (unload) {
        delete adapter;  // unloads: the adapter's exit handler runs inside
        adapter = nullptr;
        std::printf("unloaded\n");
    }
    if (slowThread.joinable()) {
        if (mode == "unload-busy-return") {
            slowThread.join();
            std::printf("the slow command answered %d\n", answer.load());
            std::fflush(stdout);
            return answer == 0 ? 0 : 5;
        }
        // The process ends with the thread still inside the SDK.
        slowThread.detach();
    }
    // "end": the library stays loaded until the process ends.
    return 0;
}
