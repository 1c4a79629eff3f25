// channel_entry.h - everything the adapter keeps about one channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channel/frame_queue.h"
#include "channel/frame_records.h"
#include "sdk/kvx_api.h"
#include "sdk/kvx_image_transform.h"

namespace adapter {

// One feature of the camera's list as the SDK reported it at channel opening. The texts are the
// adapter's own copies: the SDK's may die with the camera's close, which follows the listing.
struct FeatureRecord {
    std::string name;
    std::string description;
    uint32_t featureDataType = 0;
};

// A feature the host may see: its position in the channel's feature list and its name.
struct CompatibleFeature {
    uint32_t featureIndex;
    std::string name;
};

// Values of ChannelEntry::triggerMode, chosen by the common parameter setup.
enum : int32_t {
    kTriggerModeManual = 0,
    kTriggerModeFreerun = 1,
    kTriggerModeHardwareAuto = 2,
    kTriggerModeHardwareSemiAuto = 3,
};

struct ChannelEntry {
    // The channel's state: written only by the camera's life (camera_lifecycle.cpp), on a host
    // thread under the API mutex; the delivery threads never read it.
    KvxHandle_t cameraHandle = nullptr;  // empty while the camera is closed
    // Prepared for capture (announced, capture engine started, records queued) and not stopped
    // or withdrawn since.
    bool acquisitionStarted = false;
    // The SDK holds the records' addresses: announced and not revoked since.
    bool framesAnnounced = false;

    // The questions asked of that state.
    // The SDK may hold the records: they must neither move nor change size.
    bool RecordsHeld() const { return acquisitionStarted || framesAnnounced; }
    // The capture was prepared and is not stopped: a start need not prepare again, a close ends
    // the streaming first.
    bool Capturing() const { return acquisitionStarted; }

    std::vector<FeatureRecord> featureInfos;            // in the SDK's listing order
    std::vector<CompatibleFeature> compatibleFeatures;  // sorted by name
    FrameRecords frames;                                // announced to the SDK during acquisition
    FrameQueue frameQueue;                              // under the frame mutex
    ConvertedImage convertedImage;                      // without a buffer frames are copied as they are
    FrameCounters frameCounters;                        // under the frame mutex
    int32_t triggerMode = kTriggerModeManual;
    bool bExposureTimeAvail = false;
    bool bExposureTimeAbsAvail = false;
    bool bTriggerSourceAvail = false;
    bool bTriggerActivationAvail = false;
    bool bExposureModeAvail = false;
    bool bTriggerModeAvail = false;
};

// A camera as messages print it with "0x%08X": the low 32 bits of its handle.
inline unsigned PrintedCamera(KvxHandle_t handle) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)); }

}  // namespace adapter
