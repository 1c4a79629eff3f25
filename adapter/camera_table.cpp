// camera_table.cpp - allocation and release of the camera table.
#include "adapter/camera_table.h"

#include <cstdlib>

#include "diag/adapter_log.h"

namespace {

void ReleaseFrames(std::vector<KvxFrame_t>& frames) {
    for (KvxFrame_t& frame : frames) {
        std::free(frame.buffer);  // frame buffers come from the resizing heap allocation
        frame.buffer = nullptr;
        frame.bufferSize = 0;
        delete static_cast<FrameContext*>(frame.context[0]);
        frame.context[0] = nullptr;
    }
    std::vector<KvxFrame_t>().swap(frames);
}

void ReleaseEntry(ChannelEntry& entry) {
    std::vector<FeatureRecord>().swap(entry.featureInfos);
    std::vector<CompatibleFeature>().swap(entry.compatibleFeatures);
    if (entry.convertedImage.data) {
        std::free(entry.convertedImage.data);
        entry.convertedImage = KvxImage{};
    }
    ReleaseFrames(entry.frames);
    FrameQueue().swap(entry.frameQueue);  // its elements pointed into frames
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
