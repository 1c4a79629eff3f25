// sim_test_support.h - loads a built simulator library by path and reaches all its functions.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/support/support.h"
#include "sdk/kvx_api.h"
#include "sdk/kvx_image_transform.h"
#include "sim/kvxsim_control.h"

namespace simtest {

// The bin folder of an SDK home beside the test programs' folder, with a trailing separator.
inline std::string HomeBinOf(const std::string& home) {
    std::string dir = platform::ExecutableDirectory();
    // Windows' loader wants the system's separator throughout.
    const char separator = dir.find('\\') != std::string::npos ? '\\' : '/';
    return dir + separator + ".." + separator + home + separator + "bin" + separator;
}

// The simulator's homes: "" for the ready one, "no-chunk", "no-version".
inline std::string HomeBin(const std::string& variant) {
    return HomeBinOf(variant.empty() ? "korvex-home" : "korvex-home-" + variant);
}

// The functions of one loaded simulated library, null where the library lacks the name.
struct Library {
    platform::ModuleHandle module = nullptr;
    KvxSim_InjectFault_t InjectFault = nullptr;
    KvxSim_InjectFaultAfter_t InjectFaultAfter = nullptr;
    KvxSim_ClearFaults_t ClearFaults = nullptr;
    KvxSim_ReadJournal_t ReadJournal = nullptr;
    KvxSim_ClearJournal_t ClearJournal = nullptr;
    KvxSim_SetJournal_t SetJournal = nullptr;
    KvxSim_LoadConfiguration_t LoadConfiguration = nullptr;
    KvxSim_AddCameraAfterNextCount_t AddCameraAfterNextCount = nullptr;
    KvxSim_SetFeatureAccess_t SetFeatureAccess = nullptr;
    KvxSim_ReadFeature_t ReadFeature = nullptr;

    void* Symbol(const char* name) const { return platform::FindSymbol(module, name); }

    template <typename T>
    void Resolve(T& pointer, const char* name) {
        pointer = reinterpret_cast<T>(Symbol(name));
    }

    bool Load(const std::string& path) {
        module = platform::LoadLibraryPlain(path.c_str());
        if (module == nullptr) return false;
        Resolve(InjectFault, "KvxSim_InjectFault");
        Resolve(InjectFaultAfter, "KvxSim_InjectFaultAfter");
        Resolve(ClearFaults, "KvxSim_ClearFaults");
        Resolve(ReadJournal, "KvxSim_ReadJournal");
        Resolve(ClearJournal, "KvxSim_ClearJournal");
        Resolve(SetJournal, "KvxSim_SetJournal");
        Resolve(LoadConfiguration, "KvxSim_LoadConfiguration");
        Resolve(AddCameraAfterNextCount, "KvxSim_AddCameraAfterNextCount");
        Resolve(SetFeatureAccess, "KvxSim_SetFeatureAccess");
        Resolve(ReadFeature, "KvxSim_ReadFeature");
        return true;
    }

    void Unload() {
        if (module != nullptr) platform::FreeLibraryModule(module);
        module = nullptr;
    }

    std::vector<std::string> Journal() const {
        const size_t length = ReadJournal(nullptr, 0);
        std::string text(length + 1, '\0');
        ReadJournal(&text[0], text.size());
        text.resize(length);
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
};

struct Sdk : Library {
#define SIMTEST_MEMBER(name, ret, params) name##_t name = nullptr;
    KVX_SDK_ENTRY_POINTS(SIMTEST_MEMBER)
#undef SIMTEST_MEMBER

    bool Load(const std::string& variant = "") {
        if (!Library::Load(HomeBin(variant) + platform::kSdkLibraryFile)) return false;
#define SIMTEST_RESOLVE(name, ret, params) Resolve(name, #name);
        KVX_SDK_ENTRY_POINTS(SIMTEST_RESOLVE)
#undef SIMTEST_RESOLVE
        return true;
    }
};

struct Transform : Library {
#define SIMTEST_MEMBER(name, ret, params) name##_t name = nullptr;
    KVX_TRANSFORM_ENTRY_POINTS(SIMTEST_MEMBER)
#undef SIMTEST_MEMBER

    bool Load(const std::string& variant = "") { return LoadFromHome(HomeBin(variant)); }

    // The library in any home's bin folder (the simulator's controls are null outside its homes).
    bool LoadFromHome(const std::string& homeBin) {
        if (!Library::Load(homeBin + platform::kTransformLibraryFile)) return false;
#define SIMTEST_RESOLVE(name, ret, params) Resolve(name, #name);
        KVX_TRANSFORM_ENTRY_POINTS(SIMTEST_RESOLVE)
#undef SIMTEST_RESOLVE
        return true;
    }
};

// The simulator looks its configuration up in these; tests that rely on the built-in demo
// cameras or set them on purpose start from neither.
inline void ClearSimEnvironment() {
    platform::SetEnvironment("KVXSIM_CONFIG", nullptr);
    platform::SetEnvironment("KORVEX_HOME", nullptr);
    platform::SetEnvironment("KVXSIM_JOURNAL", nullptr);
}

// Loads the ready KvxC and, unless `configuration` is empty, installs it and starts the SDK.
class SimTest : public ::testing::Test {
protected:
    void Start(const std::string& configuration) {
        ClearSimEnvironment();
        ASSERT_TRUE(sdk.Load()) << HomeBin("") << platform::kSdkLibraryFile;
        if (!configuration.empty()) {
            ASSERT_EQ(sdk.LoadConfiguration(configuration.c_str()), 0) << configuration;
        }
        ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    }

    KvxHandle_t Open(const char* id) {
        KvxHandle_t camera = nullptr;
        EXPECT_EQ(sdk.KvxCameraOpen(id, KvxAccessModeFull, &camera), KvxErrorSuccess) << id;
        return camera;
    }

    KvxCameraInfo Info(const char* id) {
        KvxCameraInfo info{};
        EXPECT_EQ(sdk.KvxCameraInfoQuery(id, &info, sizeof info), KvxErrorSuccess) << id;
        return info;
    }

    Sdk sdk;
};

inline std::string UniqueTempDir(const std::string& prefix) {
    std::random_device device;
    const auto stamp = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto path = std::filesystem::temp_directory_path() /
                      (prefix + std::to_string((static_cast<uint64_t>(device()) << 20 ^ stamp) % 1000000000000ULL));
    std::filesystem::create_directories(path);
    return path.string();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace simtest

namespace simtest {

// Three cameras that between them reach every refusal path: a GigE camera with one feature of
// each kind, a USB camera that refuses to close twice and has no readable vendor, and a camera
// without streams that cannot be opened.
inline std::string BaseConfiguration() {
    return R"({"cameras": [
  {"id": "DEV_1", "name": "First", "model": "QG-1", "serial": "S-1", "interface": "GigE", "interfaceId": "eth0",
   "tlVendor": "TL by Quellin Imaging GmbH", "packetSize": 8228,
   "features": [
     {"name": "Width", "type": "Int", "value": 1936, "min": 8, "max": 2048, "increment": 8},
     {"name": "Height", "type": "Int", "value": 1216, "min": 8, "max": 2048, "increment": 2},
     {"name": "PayloadSize", "type": "Int", "value": 2354176, "access": "RO"},
     {"name": "ExposureTime", "type": "Float", "value": 5000, "min": 32, "max": 1000000},
     {"name": "Gain", "type": "Float", "value": 1, "min": 0, "max": 24, "increment": 0.5},
     {"name": "PixelFormat", "type": "Enum", "value": "Mono8",
      "entries": ["Mono8", {"name": "Mono12", "value": 17825797}, {"name": "RGB8", "value": 35127316, "available": false}]},
     {"name": "DeviceUserID", "type": "String", "value": "cam", "maxLength": 8},
     {"name": "ReverseX", "type": "Bool", "value": false},
     {"name": "SecretKey", "type": "Int", "access": "WO"},
     {"name": "Hidden", "type": "Int", "access": "NA"},
     {"name": "AcquisitionStart", "type": "Command"}
   ]},
  {"id": "DEV_2", "interface": "USB", "tlVendor": null, "closeStatus": -13, "closeFailures": 2},
  {"id": "DEV_3", "interface": "CL", "streams": "none", "openStatus": -30}
]})";
}

}  // namespace simtest
