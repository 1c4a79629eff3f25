// sim_config.h - the simulated cameras as described by a JSON configuration.
//
// The parsed form is plain data; the camera model copies what it needs, so a configuration can
// be replaced at any time. sim/README.md documents the file format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/frame/sim_faults.h"

namespace kvxsim {

enum class FeatureKind { Int, Float, Enum, String, Bool, Command, Raw, None, Unknown };
enum class Access { ReadWrite, ReadOnly, WriteOnly, None };
enum class StreamKind { Gige, Plain, None };

// When a command reports done after it was run.
struct Completion {
    enum Mode { Immediate, Never, AfterDelay } mode = Immediate;
    uint32_t delayMs = 0;
};

struct EnumEntry {
    std::string name;
    int64_t value = 0;
    bool available = true;
};

// What a feature holds; the rest of its definition is fixed. A selected feature holds one of
// these per entry of its selector.
struct FeatureValue {
    int64_t intValue = 0;
    double floatValue = 0;
    size_t enumCurrent = 0;
    std::string stringValue;
    bool boolValue = false;
};

struct FeatureDef {
    std::string name;
    FeatureKind kind = FeatureKind::Int;
    uint32_t typeCode = 1;  // what KvxFeatureInfo::featureDataType reports
    Access access = Access::ReadWrite;
    std::string category = "/";
    std::string displayName, tooltip, description, unit, representation;
    std::string sfncNamespace = "Standard";
    uint32_t flags = 0, pollingTime = 0, visibility = 0;
    bool streamable = false;
    // The byte every true flag of this feature is handed out as (its Bool value, its access, its
    // enumeration entries' availability): an SDK's "true" need not be 1.
    uint8_t trueByte = 1;

    int64_t intValue = 0, intMin = INT64_MIN, intMax = INT64_MAX, intIncrement = 1;
    double floatValue = 0, floatMin = -1.7976931348623157e308, floatMax = 1.7976931348623157e308;
    bool hasFloatIncrement = false;
    double floatIncrement = 0;
    std::vector<EnumEntry> entries;
    size_t enumCurrent = 0;
    std::string stringValue;
    uint32_t maxLength = 64;
    bool unterminated = false;  // StringGet writes no terminator and fills a buffer that is too short
    bool boolValue = false;
    Completion completion;
    // A command whose completion writes an Int feature of the same object (GVSPAdjustPacketSize).
    std::string completionTarget;
    int64_t completionValue = 0;
    // The enumeration feature of the same object that selects this one ("TriggerSelector" for
    // "TriggerMode"), or empty. Each selector entry holds its own value: the one named here, else
    // the feature's own.
    std::string selector;
    std::vector<std::pair<std::string, FeatureValue>> selectedValues;
};

inline FeatureValue ValueOf(const FeatureDef& def) {
    return FeatureValue{def.intValue, def.floatValue, def.enumCurrent, def.stringValue, def.boolValue};
}

inline void SetValue(FeatureDef& def, const FeatureValue& value) {
    def.intValue = value.intValue;
    def.floatValue = value.floatValue;
    def.enumCurrent = value.enumCurrent;
    def.stringValue = value.stringValue;
    def.boolValue = value.boolValue;
}

// How a camera delivers its frames.
// How a camera paces its frames: as a camera does (the frame rate its features ask for, never
// faster than its exposure and read-out allow), or one frame for every buffer queued, at once.
enum class Timing { Camera, Buffers };
// What a camera's images show: the scene (scene/scene.h) or the byte pattern of the frame ID.
enum class ImageContent { Scene, Pattern };

struct CaptureDef {
    Timing timing = Timing::Camera;
    ImageContent image = ImageContent::Scene;
    double frameRate = 0;            // a fixed free-run rate whatever the features say; 0: none
    double maxFrameRate = 0;         // the sensor's limit; 0: none beyond exposure and read-out
    double readoutMicroseconds = 0;  // added to the exposure: the shortest frame period
    uint32_t incompleteEvery = 0;    // every n-th frame produced arrives incomplete; 0: none
    uint32_t chunkBytes = 0;         // chunk data after the image, part of the payload
    // "AcquisitionStart" returns only once the first frame went through its callback, as a camera
    // that streams at once behind an SDK that is slow to return.
    bool startReturnsAfterFrame = false;
};

// The features a camera locks while it streams, as SFNC's TLParamsLocked does: those that define
// the payload. A camera's configuration may name others, or none.
std::vector<std::string> DefaultPayloadFeatures();

struct CameraDef {
    std::string id, name, model, serial, interfaceType, interfaceId;
    bool hasTlVendor = false;
    std::string tlVendor;
    StreamKind streams = StreamKind::Gige;
    int64_t packetSize = 8228;
    Completion packetSizeCompletion;
    int32_t openStatus = 0, closeStatus = 0, closeFailures = -1;
    uint32_t accessModes = 1;
    bool volatileFeatureTexts = false;  // the listed feature texts die with the camera's close
    // Refused for writing, with an access error, between "AcquisitionStart" and "AcquisitionStop"
    // and, with `lockedWhileAnnounced`, while frame records are announced.
    std::vector<std::string> payloadFeatures = DefaultPayloadFeatures();
    bool lockedWhileAnnounced = false;
    CaptureDef capture;
    std::vector<FeatureDef> features;
};

struct Configuration {
    uint32_t sdkVersion[3] = {1, 5, 0};
    uint32_t imageTransformVersion = 0x02010007;  // 2.1.0.7
    int32_t startupStatus = 0;
    std::vector<FaultDef> faults;
    std::vector<CameraDef> cameras;
    // What a host writes to the cameras lasts across processes ("keepSettings"), in this file
    // beside the home's configuration; empty: not kept (a configuration from KVXSIM_CONFIG or
    // KvxSim_LoadConfiguration, no KORVEX_HOME, or KVXSIM_KEEP_SETTINGS=0).
    bool keepSettings = false;
    std::string settingsPath;
    std::string canonical;  // the JSON written back, to tell a changed file from an unchanged one
};

extern const char* const kDemoConfiguration;

// These throw std::exception with a message naming the offending place.
Configuration ParseConfiguration(const std::string& text);
CameraDef ParseCamera(const std::string& text);
Access ParseAccess(const std::string& text, const std::string& where);  // "RW", "RO", "WO", "NA"

// A configuration file that is not used is noted on stderr once per process: by the camera
// library. The transform library, which reads the same file for its version, calls this once.
void LeaveConfigurationNotesToTheCameraLibrary();

// Holds the configuration in force; each simulated library has its own.
class ConfigStore {
public:
    static ConfigStore& Get();

    // Looks the configuration up when none is in force yet. `generation` counts the
    // configurations installed, so that the camera model sees when to rebuild itself.
    std::shared_ptr<const Configuration> Current(uint64_t* generation = nullptr);
    // At an SDK start from zero: reads the file again unless one was set explicitly. A text
    // equal to the one in force changes nothing (cameras, handles and feature values stay).
    void Refresh();
    // KvxSim_LoadConfiguration: false when the text is not a valid configuration.
    bool LoadExplicit(const char* json);

private:
    ConfigStore() = default;
    void LookUpLocked();
    void InstallLocked(std::shared_ptr<const Configuration> configuration, bool always);
    struct State;
    State* state_ = nullptr;
};

}  // namespace kvxsim
