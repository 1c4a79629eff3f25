// feature_lookup.cpp - finding a feature by name.
#include "channel/feature_lookup.h"

namespace adapter {

const FeatureRecord* FindFeature(const ChannelEntry& entry, const char* name) {
    for (const FeatureRecord& feature : entry.featureInfos)
        if (feature.name == name) return &feature;
    return nullptr;
}

}  // namespace adapter
