// camera_table.h - the adapter's memory of the enumerated cameras, one entry per channel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "channel/frame_queue.h"
#include "sdk/kvx_api.h"
#include "sdk/kvx_image_transform.h"

// A feature the host may see: its position in the channel's feature list and its name.
struct CompatibleFeature {
    uint32_t featureIndex;
    std::string name;
};

struct ChannelEntry {
    KvxHandle_t cameraHandle = nullptr;  // empty while the camera is closed
    std::unique_ptr<KvxFeatureInfo[]> featureInfos;
    uint32_t featureCount = 0;
    std::vector<CompatibleFeature> compatibleFeatures;  // sorted by name
    std::vector<KvxFrame_t> frames;                     // announced to the SDK during acquisition
    FrameQueue frameQueue;
    KvxImage convertedImage = {};  // owns its data buffer
    uint32_t framesComplete = 0;
    uint32_t framesIncomplete = 0;
    bool acquisitionStarted = false;
    int32_t triggerMode = 0;
    bool bExposureTimeAvail = false;
    bool bExposureTimeAbsAvail = false;
    bool bTriggerSourceAvail = false;
    bool bTriggerActivationAvail = false;
    bool bExposureModeAvail = false;
    bool bTriggerModeAvail = false;
};

class CAdapterData {
public:
    CAdapterData() = default;
    virtual ~CAdapterData();
    CAdapterData(const CAdapterData&) = delete;
    CAdapterData& operator=(const CAdapterData&) = delete;

    // Makes the table hold n cameras with fresh entries; the SDK's listing fills cameraInfos.
    void Alloc(uint32_t n);
    // Releases memory only: cameras still open are not closed here.
    void Free();

    bool IsValidChannel(int64_t channelID) const { return channelID >= 0 && channelID < count; }

    std::unique_ptr<ChannelEntry[]> entries;
    std::unique_ptr<KvxCameraInfo[]> cameraInfos;
    uint32_t count = 0;
};
