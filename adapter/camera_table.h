// camera_table.h - the adapter's memory of the enumerated cameras, one entry per channel.
#pragma once

#include <cstdint>
#include <memory>

#include "channel/channel_entry.h"
#include "sdk/kvx_api.h"

namespace adapter {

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

}  // namespace adapter
