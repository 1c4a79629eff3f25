// camera_table.cpp - allocation and release of the camera table.
#include "adapter/camera_table.h"

#include "diag/adapter_log.h"

namespace adapter {

namespace {

// The entry's memory part by part; frame records and the conversion buffer free their own blocks.
void ReleaseEntry(ChannelEntry& entry) {
    std::vector<FeatureRecord>().swap(entry.featureInfos);
    std::vector<CompatibleFeature>().swap(entry.compatibleFeatures);
    entry.convertedImage.Release();
    entry.frames.Resize(0);
    entry.frameQueue = FrameQueue();  // its elements pointed into frames
}

}  // namespace

CAdapterData::~CAdapterData() { Free(); }

void CAdapterData::Alloc(uint32_t n) {
    AdapterLog(__LINE__, "%s(%d)\n", "CAdapterData::Alloc", n);
    if (cameraInfos) Free();
    cameraInfos.reset(new KvxCameraInfo[n]);  // left for the SDK's listing to fill
    entries.reset(new ChannelEntry[n]);
    count = n;
}

void CAdapterData::Free() {
    AdapterLog(__LINE__, "%s\n", "CAdapterData::Free");
    if (entries) {
        for (uint32_t i = 0; i < count; ++i) ReleaseEntry(entries[i]);
    }
    entries.reset();
    cameraInfos.reset();
    count = 0;
}

}  // namespace adapter
