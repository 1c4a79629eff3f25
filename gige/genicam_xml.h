// The GenICam description the camera serves from its memory (its first URL register points at
// it): the standard features a host needs, each backed by one of the camera's registers.
#pragma once

#include <cstdint>
#include <string>

namespace gvcam {

struct XmlLimits {
    uint32_t sensor_width;
    uint32_t sensor_height;
    uint32_t packet_size_min;
    uint32_t packet_size_max;
};

std::string GenicamXml(const XmlLimits& limits);

}  // namespace gvcam
