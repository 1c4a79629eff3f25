// png_pattern.h - the fake camera's pattern in the PNG files zikhost writes.
#pragma once

#include <string>

namespace fakecam {

// How `folder`'s file channel0-NNNN.png (NNNN = `number`) differs from a width x height 8-bit grey
// image of the camera's ramp, started by its pixel (0, 0); "" when it does not.
std::string PngPatternMismatch(const std::string& folder, int number, int width, int height);

}  // namespace fakecam
