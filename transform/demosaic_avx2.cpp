// demosaic_avx2.cpp - the 8-bit demosaic, 32 pixels at a time.
//
// A 16-bit lane holds an even column in its low byte and the odd column after it in its high
// byte, so the even and the odd pixels of a chunk are computed apart without unpacking, at 16 bits
// where four samples are summed. Compiled for AVX2 by attribute alone: the caller asks the
// processor first.
#include "transform/demosaic_rows.h"

#if defined(__GNUC__) && defined(__x86_64__)

#include <immintrin.h>

#define KVX_AVX2 __attribute__((target("avx2")))

namespace kvxtransform {
namespace {

// Which byte of which plane lands at each byte of 16 interleaved pixels (48 bytes, three blocks);
// 0x80 takes none.
struct InterleaveMasks {
    uint8_t bytes[3][3][16];  // [block][plane][byte]
    constexpr InterleaveMasks() : bytes() {
        for (int block = 0; block < 3; ++block) {
            for (int plane = 0; plane < 3; ++plane) {
                for (int i = 0; i < 16; ++i) {
                    const int position = 16 * block + i;
                    bytes[block][plane][i] = static_cast<uint8_t>(position % 3 == plane ? position / 3 : 0x80);
                }
            }
        }
    }
};
constexpr InterleaveMasks kInterleave;

KVX_AVX2 inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

KVX_AVX2 inline __m256i Mask(int block, int plane) {
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInterleave.bytes[block][plane])));
}

// 32 pixels, each lane of 128 bits interleaving its 16; the permutes put the six blocks in order.
KVX_AVX2 inline void StoreInterleaved(__m256i red, __m256i green, __m256i blue, uint8_t* out) {
    __m256i blocks[3];
    for (int block = 0; block < 3; ++block) {
        blocks[block] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(red, Mask(block, 0)), _mm256_shuffle_epi8(green, Mask(block, 1))),
            _mm256_shuffle_epi8(blue, Mask(block, 2)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(blocks[0], blocks[1], 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(blocks[2], blocks[0], 0x30));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_permute2x128_si256(blocks[1], blocks[2], 0x31));
}

// The even columns' and the odd columns' samples of a chunk, one per 16-bit lane.
KVX_AVX2 inline __m256i Even(__m256i v) { return _mm256_and_si256(v, _mm256_set1_epi16(0x00FF)); }
KVX_AVX2 inline __m256i Odd(__m256i v) { return _mm256_srli_epi16(v, 8); }

KVX_AVX2 inline __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }

// (a + b + c + d + 2) >> 2
KVX_AVX2 inline __m256i MeanOf4(__m256i a, __m256i b, __m256i c, __m256i d) {
    return _mm256_srli_epi16(Add(Add(Add(a, b), Add(c, d)), _mm256_set1_epi16(2)), 2);
}

template <bool kGreenFirst, bool kRed>
KVX_AVX2 uint32_t Row(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint32_t width, uint8_t* rgb) {
    uint32_t x = 2;
    for (; x + 34 <= width; x += 32) {
        const __m256i c = Load(row + x), u = Load(up + x), d = Load(down + x);
        const __m256i ce = Even(c), co = Odd(c), ue = Even(u), uo = Odd(u), de = Even(d), dO = Odd(d);
        // The odd column left of each even one, the even column right of each odd one.
        const __m256i cLeft = Odd(Load(row + x - 2)), cRight = Even(Load(row + x + 2));
        __m256i rowColourEven, greenEven, otherEven, rowColourOdd, greenOdd, otherOdd;
        if (kGreenFirst) {
            greenEven = ce;
            rowColourEven = _mm256_avg_epu16(cLeft, co);
            otherEven = _mm256_avg_epu16(ue, de);
            rowColourOdd = co;
            greenOdd = MeanOf4(ce, cRight, uo, dO);
            otherOdd = MeanOf4(ue, Even(Load(up + x + 2)), de, Even(Load(down + x + 2)));
        } else {
            rowColourEven = ce;
            greenEven = MeanOf4(cLeft, co, ue, de);
            otherEven = MeanOf4(Odd(Load(up + x - 2)), uo, Odd(Load(down + x - 2)), dO);
            rowColourOdd = _mm256_avg_epu16(ce, cRight);
            greenOdd = co;
            otherOdd = _mm256_avg_epu16(uo, dO);
        }
        const __m256i rowColour = _mm256_or_si256(rowColourEven, _mm256_slli_epi16(rowColourOdd, 8));
        const __m256i green = _mm256_or_si256(greenEven, _mm256_slli_epi16(greenOdd, 8));
        const __m256i other = _mm256_or_si256(otherEven, _mm256_slli_epi16(otherOdd, 8));
        StoreInterleaved(kRed ? rowColour : other, green, kRed ? other : rowColour, rgb + 3 * size_t{x});
    }
    return x;
}

}  // namespace

bool Avx2PathBuilt() { return true; }

uint32_t DemosaicRowAvx2(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint32_t width, RowColours colours,
                         uint8_t* rgb) {
    if (colours.greenFirst) {
        return colours.red ? Row<true, true>(up, row, down, width, rgb) : Row<true, false>(up, row, down, width, rgb);
    }
    return colours.red ? Row<false, true>(up, row, down, width, rgb) : Row<false, false>(up, row, down, width, rgb);
}

}  // namespace kvxtransform

#else

namespace kvxtransform {

bool Avx2PathBuilt() { return false; }

uint32_t DemosaicRowAvx2(const uint8_t*, const uint8_t*, const uint8_t*, uint32_t, RowColours, uint8_t*) { return 2; }

}  // namespace kvxtransform

#endif
