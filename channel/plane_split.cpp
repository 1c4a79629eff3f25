// plane_split.cpp - the plane split, portable and with SSSE3 or AVX2 byte shuffles.
//
// A plain loop over the pixels does not vectorise (three strided stores per pixel) and runs many
// times slower than memory allows. The shuffle paths take 16 pixels (48 bytes) per 128-bit lane:
// each plane's 16 bytes are gathered from the three input blocks by one shuffle each and merged.
// They are compiled for their instruction set by attribute alone and chosen at run time.
#include "channel/plane_split.h"

#include "platform/cpu_features.h"

namespace {

void SplitPortable(const uint8_t* rgb, size_t pixelCount, uint8_t* planes, size_t begin) {
    uint8_t* red = planes;
    uint8_t* green = planes + pixelCount;
    uint8_t* blue = planes + 2 * pixelCount;
    for (size_t i = begin; i < pixelCount; ++i) {
        red[i] = rgb[3 * i];
        green[i] = rgb[3 * i + 1];
        blue[i] = rgb[3 * i + 2];
    }
}

}  // namespace

#if defined(__GNUC__) && defined(__x86_64__)

#include <immintrin.h>

namespace adapter {

#define PLANE_SPLIT_VECTOR_PATHS 1

namespace {

// For each of the three 16-byte input blocks and each plane: which input byte becomes which of the
// plane's 16 bytes (0x80 takes none).
struct GatherMasks {
    uint8_t bytes[3][3][16];  // [input block][plane][plane byte]
    constexpr GatherMasks() : bytes() {
        for (int block = 0; block < 3; ++block) {
            for (int plane = 0; plane < 3; ++plane) {
                for (int i = 0; i < 16; ++i) {
                    const int source = 3 * i + plane;
                    bytes[block][plane][i] = static_cast<uint8_t>(source / 16 == block ? source % 16 : 0x80);
                }
            }
        }
    }
};
constexpr GatherMasks kGather;

__attribute__((target("ssse3"))) inline __m128i Mask128(int block, int plane) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kGather.bytes[block][plane]));
}

__attribute__((target("ssse3"))) inline __m128i Gather128(const __m128i (&in)[3], int plane) {
    return _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(in[0], Mask128(0, plane)), _mm_shuffle_epi8(in[1], Mask128(1, plane))),
        _mm_shuffle_epi8(in[2], Mask128(2, plane)));
}

__attribute__((target("ssse3"))) size_t SplitSsse3(const uint8_t* rgb, size_t pixelCount, uint8_t* planes) {
    size_t i = 0;
    for (; i + 16 <= pixelCount; i += 16) {
        const uint8_t* source = rgb + 3 * i;
        const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 32))};
        for (int plane = 0; plane < 3; ++plane) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + plane * pixelCount + i), Gather128(in, plane));
        }
    }
    return i;
}

__attribute__((target("avx2"))) inline __m256i Mask256(int block, int plane) {
    return _mm256_broadcastsi128_si256(Mask128(block, plane));
}

// 32 pixels: 96 input bytes as six blocks b0..b5; lane 0 of the three vectors gets b0, b1, b2 and
// lane 1 gets b3, b4, b5, so each lane gathers its own 16 pixels and a plane's 32 bytes come out in
// order.
__attribute__((target("avx2"))) size_t SplitAvx2(const uint8_t* rgb, size_t pixelCount, uint8_t* planes) {
    size_t i = 0;
    for (; i + 32 <= pixelCount; i += 32) {
        const uint8_t* source = rgb + 3 * i;
        const __m256i b01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
        const __m256i b23 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 32));
        const __m256i b45 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 64));
        const __m256i in[3] = {_mm256_permute2x128_si256(b01, b23, 0x30), _mm256_permute2x128_si256(b01, b45, 0x21),
                               _mm256_permute2x128_si256(b23, b45, 0x30)};
        for (int plane = 0; plane < 3; ++plane) {
            const __m256i bytes = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(in[0], Mask256(0, plane)),
                                                                  _mm256_shuffle_epi8(in[1], Mask256(1, plane))),
                                                  _mm256_shuffle_epi8(in[2], Mask256(2, plane)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes + plane * pixelCount + i), bytes);
        }
    }
    return i;
}

}  // namespace

#endif

bool PlaneSplitPathAvailable(PlaneSplitPath path) {
    switch (path) {
        case PlaneSplitPath::Portable: return true;
#ifdef PLANE_SPLIT_VECTOR_PATHS
        case PlaneSplitPath::Ssse3: return platform::CpuHasSsse3();
        case PlaneSplitPath::Avx2: return platform::CpuHasAvx2();
#endif
        default: return false;
    }
}

void SplitRgbPlanesWith(PlaneSplitPath path, const uint8_t* rgb, size_t pixelCount, uint8_t* planes) {
    size_t done = 0;
#ifdef PLANE_SPLIT_VECTOR_PATHS
    if (path == PlaneSplitPath::Avx2 && PlaneSplitPathAvailable(path)) done = SplitAvx2(rgb, pixelCount, planes);
    if (path == PlaneSplitPath::Ssse3 && PlaneSplitPathAvailable(path)) done = SplitSsse3(rgb, pixelCount, planes);
#endif
    SplitPortable(rgb, pixelCount, planes, done);
}

void SplitRgbPlanes(const uint8_t* rgb, size_t pixelCount, uint8_t* planes) {
    static const PlaneSplitPath fastest = PlaneSplitPathAvailable(PlaneSplitPath::Avx2)    ? PlaneSplitPath::Avx2
                                          : PlaneSplitPathAvailable(PlaneSplitPath::Ssse3) ? PlaneSplitPath::Ssse3
                                                                                           : PlaneSplitPath::Portable;
    SplitRgbPlanesWith(fastest, rgb, pixelCount, planes);
}

}  // namespace adapter
