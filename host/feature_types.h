// feature_types.h - the feature type codes a host receives from GetFeatureType.
#pragma once

#include <cstdint>

enum HostFeatureType : uint32_t {
    kHostFeatureEnum = 1,
    kHostFeatureInt = 2,
    kHostFeatureFloat = 3,
    kHostFeatureCommand = 4,
    kHostFeatureBool = 5,
    kHostFeatureString = 6,
    kHostFeatureUnsupported = 0xFFFFFFFF,  // -1 to a host that reads it signed
};
