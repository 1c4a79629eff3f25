// channel_features.h - one channel's feature callbacks, each judged by its result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/video_channel_descriptor.h"
#include "tools/zikhost/host/adapter_call.h"
#include "tools/zikhost/host/host_session.h"

namespace zikhost {

// GetFeatureAttr's selectors.
constexpr uint32_t kAttrDescription = 1;
constexpr uint32_t kAttrReadable = 2;
constexpr uint32_t kAttrWritable = 3;

// "integer", "enumeration", ... for a host feature type code.
std::string FeatureTypeName(uint32_t code);

class ChannelFeatures {
public:
    explicit ChannelFeatures(const HostChannel& channel);

    std::vector<std::string> Names() const;
    bool Has(const std::string& name) const;  // known to the adapter, whatever its type
    uint32_t Type(const std::string& name) const;
    // Opens a closed camera on the way: entries and access flags of a closed camera are not available.
    CallOutcome Read(const std::string& name, std::string& value) const;
    // The value as read; AdapterFailure when the read fails, UsageError for a command.
    std::string ReadValue(const std::string& name) const;
    std::string Attribute(const std::string& name, uint32_t selector) const;
    bool Readable(const std::string& name) const { return Attribute(name, kAttrReadable) == "True"; }
    // The available entries of an enumeration.
    std::vector<std::string> Entries(const std::string& name) const;
    void Write(const std::string& name, const std::string& value) const;
    void Execute(const std::string& name) const;
    int32_t Channel() const { return static_cast<int32_t>(id_); }

private:
    const VideoChannelDescriptor& d_;
    int64_t id_;
};

}  // namespace zikhost
