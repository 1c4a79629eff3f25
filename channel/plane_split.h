// plane_split.h - an RGB8 image handed to the host as three planes: red, then green, then blue.
#pragma once

#include <cstddef>
#include <cstdint>

namespace adapter {

// `planes` receives 3 x pixelCount bytes: byte 3i of `rgb` goes to planes[i], byte 3i + 1 to
// planes[pixelCount + i], byte 3i + 2 to planes[2 x pixelCount + i]. The buffers do not overlap.
// Takes the fastest path this processor has.
void SplitRgbPlanes(const uint8_t* rgb, size_t pixelCount, uint8_t* planes);

// The paths behind it, all giving the same bytes; the tests hold them against each other.
enum class PlaneSplitPath { Portable, Ssse3, Avx2 };
bool PlaneSplitPathAvailable(PlaneSplitPath path);
void SplitRgbPlanesWith(PlaneSplitPath path, const uint8_t* rgb, size_t pixelCount, uint8_t* planes);

}  // namespace adapter
