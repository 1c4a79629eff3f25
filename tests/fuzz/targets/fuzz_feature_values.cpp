// fuzz_feature_values.cpp - feature values as texts, through the host's door: any text written to
// a feature of every type, then its value read back. Results stay 0 or 1, the texts the adapter
// writes stay terminated inside the host's 256 bytes, and nothing is written past them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "tests/harness/host_harness.h"
#include "tests/harness/sim_configs.h"
#include "tools/adapter_loader.h"

namespace {

// One feature of every type the adapter parses or formats, and two it does not know.
const char* const kFeatures[] = {
    "Gain", "ExposureTime", "PixelFormat", "DeviceUserID", "ReverseX", "AcquisitionStart", "LUTData", "Huge", "Tiny"};

std::string Features() {
    return R"({"name": "Width", "type": "Int", "value": 64}, {"name": "Height", "type": "Int", "value": 48},
        {"name": "Gain", "type": "Int", "value": -1, "min": -9223372036854775808, "max": 9223372036854775807},
        {"name": "ExposureTime", "type": "Float", "value": 5000.0},
        {"name": "Huge", "type": "Float", "value": 1e300, "min": -1.7976931348623157e308, "max": 1.7976931348623157e308},
        {"name": "Tiny", "type": "Int", "value": 3, "min": 0, "max": 7, "increment": 2},
        {"name": "PixelFormat", "type": "Enum", "entries": ["Mono8", "BayerRG8"]},
        {"name": "DeviceUserID", "type": "String", "maxLength": 300},
        {"name": "ReverseX", "type": "Bool"},
        {"name": "AcquisitionStart", "type": "Command"},
        {"name": "LUTData", "type": "Raw"})";
}

struct Host {
    harness::TestEnvironment env;
    harness::SimControl sim;
    harness::AdapterHost host;
    harness::HostDescriptor descriptor;
    Host() {
        // The log off: the adapter's texts are what is checked, and each call would add a line.
        std::ofstream(harness::JoinPath(env.TempDir(), "registry.reg"))
            << "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\velmira\\ZIK\\AdapterKorvex]\r\n\"EnableLog\"=dword:00000000\r\n";
        // No journal: every call would keep a line, and the leak checker would scan them all.
        platform::ModuleHandle sdk = platform::LoadLibraryPlain(
            harness::JoinPath(harness::JoinPath(harness::KorvexHome(), "bin"), platform::kSdkLibraryFile).c_str());
        if (auto setJournal = ExportedFunction<KvxSim_SetJournal_t>(sdk, "KvxSim_SetJournal")) setJournal(0);
        harness::SimCamera camera;
        camera.features = Features();
        sim.LoadConfiguration(harness::ConfigJson({camera}));
        if (host.GetVideoChannel(0, descriptor) != 0 || descriptor->status != 0) {
            std::fprintf(stderr, "fuzz_feature_values: no channel: %s\n", host.errorText.str().c_str());
            std::abort();
        }
    }
};

Host* g_host = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_host = new Host;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* feature = kFeatures[data[0] % (sizeof kFeatures / sizeof kFeatures[0])];
    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    VideoChannelDescriptor& channel = *g_host->descriptor.get();
    harness::ErrorText text, read;
    const uint32_t written = channel.WriteValue(text.get(), 0, feature, value.c_str());
    if (written > 1 || (!text.Untouched() && !text.TerminatedInside())) std::abort();
    text.Reset();
    const uint32_t result = channel.ReadValue(text.get(), 0, feature, read.get());
    if (result > 1 || (!text.Untouched() && !text.TerminatedInside()) ||
        (!read.Untouched() && !read.TerminatedInside()))
        std::abort();
    return 0;
}
