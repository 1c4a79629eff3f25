// feature_fixture.h - a camera with features of every kind, handed out as channel 0, and the
// feature callbacks called as a host calls them.
#pragma once

#include <string>

#include "sdk/kvx_status.h"
#include "tests/adapter/adapter_fixture.h"

// Describes a camera with features of many types and limits, and gives tests a fixture that hands
// it out and calls its feature callbacks. HandOut loads the simulator's configuration, fetches the
// descriptor for channel 0 and clears the journal; the wrappers then go through that descriptor,
// so HandOut has to run before them. Each wrapper resets the shared errorText first, so what a
// test finds there comes from its latest call. The camera is still closed after the hand-out, and
// OpenByARead opens it for tests that need it.
inline std::string FeatureCameraFeatures() {
    return harness::StandardFeatures() + R"(,
        {"name": "Offset", "type": "Int", "value": -1},
        {"name": "Gain8", "type": "Int", "value": 0, "min": 0, "max": 255},
        {"name": "Black", "type": "Int", "value": 16, "min": 10, "max": 100},
        {"name": "Signed", "type": "Int", "value": 0, "min": -100, "max": 100},
        {"name": "Big", "type": "Int", "value": 0},
        {"name": "DeviceUserID", "type": "String", "value": "cam", "description": "A name of the user's choice"},
        {"name": "ReverseX", "type": "Bool", "value": true},
        {"name": "ReverseY", "type": "Bool", "value": false},
        {"name": "Stuck", "type": "Command", "completion": "never"},
        {"name": "Slow", "type": "Command", "completion": 300},
        {"name": "ChunkBlob", "type": "Raw"},
        {"name": "Mode5", "type": "Enum", "entries": ["Off", "On", {"name": "Alt", "available": false}, "Auto",
                                                     {"name": "Burst", "available": false}]},
        {"name": "Empty", "type": "Enum", "entries": []})";
}

class FeatureTest : public AdapterTest {
protected:
    // A test that needs other features calls HandOut again in its body, which loads a new
    // configuration and refills the descriptor.
    void SetUp() override { HandOut(FeatureCameraFeatures()); }

public:
    // Table rows call these through a reference to the fixture.

    void HandOut(const std::string& features, const std::string& cameraExtra = "") {
        harness::SimCamera camera;
        camera.features = features;
        camera.extra = cameraExtra;
        // Comes before GetVideoChannel, which has to find this camera.
        sim.LoadConfiguration(harness::ConfigJson({camera}));
        ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
        // Drops the SDK calls made by the hand-out, so a test can compare the whole journal with
        // its own calls.
        sim.ClearJournal();
    }

    // Each call starts from a fresh errorText in host.errorText.
    uint32_t Read(const char* name, harness::HostText& value, int64_t channel = 0) {
        host.errorText.Reset();
        return descriptor->ReadValue(host.errorText.get(), channel, name, value.get());
    }
    // The value is passed as text whatever the type of the feature.
    uint32_t Write(const char* name, const char* val, int64_t channel = 0) {
        host.errorText.Reset();
        return descriptor->WriteValue(host.errorText.get(), channel, name, val);
    }
    uint32_t Execute(const char* name, int64_t channel = 0) {
        host.errorText.Reset();
        return descriptor->ExecuteCommand(host.errorText.get(), channel, name);
    }
    // The index is signed so that tests can also ask for negative positions.
    uint32_t FeatureName(int32_t index, harness::HostText& name, int64_t channel = 0) {
        host.errorText.Reset();
        return descriptor->GetFeatureName(host.errorText.get(), channel, index, name.get());
    }
    uint32_t FeatureType(const char* name, uint32_t& type, int64_t channel = 0) {
        host.errorText.Reset();
        return descriptor->GetFeatureType(host.errorText.get(), channel, name, &type);
    }
    // The index counts available entries only: for Mode5, index 2 is Auto, although it stands
    // fourth in the configuration.
    uint32_t ValidEnum(const char* name, int32_t index, harness::HostText& entry, int64_t channel = 0) {
        host.errorText.Reset();
        return descriptor->GetValidEnum(host.errorText.get(), channel, name, index, entry.get());
    }
    // Selector 1 asks for the description, 2 for readability and 3 for writability.
    uint32_t FeatureAttr(const char* name, uint32_t selector, harness::HostText& answer, int64_t channel = 0) {
        host.errorText.Reset();
        return descriptor->GetFeatureAttr(host.errorText.get(), channel, name, selector, answer.get());
    }

    // Opens the camera the way a host would: the first read does it.
    void OpenByARead() {
        harness::HostText value;
        ASSERT_EQ(Read("Width", value), 0u) << host.errorText.str();
        // Without this the SDK calls of the opening would show up in the journals that tests
        // compare.
        sim.ClearJournal();
    }

    harness::HostDescriptor descriptor;
};
