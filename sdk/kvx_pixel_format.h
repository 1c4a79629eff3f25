// kvx_pixel_format.h - the camera SDK's pixel format codes, one list for the codes and their names.
//
// The codes are those of the GenICam pixel format naming convention (PFNC), as a camera reports
// them for its PixelFormat feature. The list yields the constants and the names the adapter logs,
// so that a code and its name cannot drift apart.
#pragma once

#include <cstdint>

// clang-format off
#define KVX_PIXEL_FORMATS(X)                                 \
    X(KvxPixelFormatMono8, 0x01080001)                       \
    X(KvxPixelFormatBayerGR8, 0x01080008)                    \
    X(KvxPixelFormatBayerRG8, 0x01080009)                    \
    X(KvxPixelFormatBayerGB8, 0x0108000A)                    \
    X(KvxPixelFormatBayerBG8, 0x0108000B)                    \
    X(KvxPixelFormatMono10p, 0x010A0046)                     \
    X(KvxPixelFormatBayerBG10p, 0x010A0052)                  \
    X(KvxPixelFormatBayerGB10p, 0x010A0054)                  \
    X(KvxPixelFormatBayerGR10p, 0x010A0056)                  \
    X(KvxPixelFormatBayerRG10p, 0x010A0058)                  \
    X(KvxPixelFormatMono12Packed, 0x010C0006)                \
    X(KvxPixelFormatBayerGR12Packed, 0x010C002A)             \
    X(KvxPixelFormatBayerRG12Packed, 0x010C002B)             \
    X(KvxPixelFormatBayerGB12Packed, 0x010C002C)             \
    X(KvxPixelFormatBayerBG12Packed, 0x010C002D)             \
    X(KvxPixelFormatMono12p, 0x010C0047)                     \
    X(KvxPixelFormatBayerBG12p, 0x010C0053)                  \
    X(KvxPixelFormatBayerGB12p, 0x010C0055)                  \
    X(KvxPixelFormatBayerGR12p, 0x010C0057)                  \
    X(KvxPixelFormatBayerRG12p, 0x010C0059)                  \
    X(KvxPixelFormatMono10, 0x01100003)                      \
    X(KvxPixelFormatMono12, 0x01100005)                      \
    X(KvxPixelFormatMono16, 0x01100007)                      \
    X(KvxPixelFormatBayerGR10, 0x0110000C)                   \
    X(KvxPixelFormatBayerRG10, 0x0110000D)                   \
    X(KvxPixelFormatBayerGB10, 0x0110000E)                   \
    X(KvxPixelFormatBayerBG10, 0x0110000F)                   \
    X(KvxPixelFormatBayerGR12, 0x01100010)                   \
    X(KvxPixelFormatBayerRG12, 0x01100011)                   \
    X(KvxPixelFormatBayerGB12, 0x01100012)                   \
    X(KvxPixelFormatBayerBG12, 0x01100013)                   \
    X(KvxPixelFormatMono14, 0x01100025)                      \
    X(KvxPixelFormatBayerGR16, 0x0110002E)                   \
    X(KvxPixelFormatBayerRG16, 0x0110002F)                   \
    X(KvxPixelFormatBayerGB16, 0x01100030)                   \
    X(KvxPixelFormatBayerBG16, 0x01100031)                   \
    X(KvxPixelFormatYuv411, 0x020C001E)                      \
    X(KvxPixelFormatYCbCr411_8_CbYYCrYY, 0x020C003C)         \
    X(KvxPixelFormatYCbCr601_411_8_CbYYCrYY, 0x020C003F)     \
    X(KvxPixelFormatYCbCr709_411_8_CbYYCrYY, 0x020C0042)     \
    X(KvxPixelFormatYCbCr411_8, 0x020C005A)                  \
    X(KvxPixelFormatYuv422, 0x0210001F)                      \
    X(KvxPixelFormatYuv422_8, 0x02100032)                    \
    X(KvxPixelFormatYCbCr422_8, 0x0210003B)                  \
    X(KvxPixelFormatYCbCr601_422_8, 0x0210003E)              \
    X(KvxPixelFormatYCbCr709_422_8, 0x02100041)              \
    X(KvxPixelFormatYCbCr422_8_CbYCrY, 0x02100043)           \
    X(KvxPixelFormatYCbCr601_422_8_CbYCrY, 0x02100044)       \
    X(KvxPixelFormatYCbCr709_422_8_CbYCrY, 0x02100045)       \
    X(KvxPixelFormatRgb8, 0x02180014)                        \
    X(KvxPixelFormatBgr8, 0x02180015)                        \
    X(KvxPixelFormatYuv444, 0x02180020)                      \
    X(KvxPixelFormatYCbCr8_CbYCr, 0x0218003A)                \
    X(KvxPixelFormatYCbCr601_8_CbYCr, 0x0218003D)            \
    X(KvxPixelFormatYCbCr709_8_CbYCr, 0x02180040)            \
    X(KvxPixelFormatYCbCr8, 0x0218005B)                      \
    X(KvxPixelFormatArgb8, 0x02200016)                       \
    X(KvxPixelFormatBgra8, 0x02200017)                       \
    X(KvxPixelFormatRgb10, 0x02300018)                       \
    X(KvxPixelFormatBgr10, 0x02300019)                       \
    X(KvxPixelFormatRgb12, 0x0230001A)                       \
    X(KvxPixelFormatBgr12, 0x0230001B)                       \
    X(KvxPixelFormatRgb16, 0x02300033)                       \
    X(KvxPixelFormatBgr14, 0x0230004A)                       \
    X(KvxPixelFormatBgr16, 0x0230004B)                       \
    X(KvxPixelFormatRgb14, 0x0230005E)                       \
    X(KvxPixelFormatBgra10, 0x0240004C)                      \
    X(KvxPixelFormatBgra12, 0x0240004E)                      \
    X(KvxPixelFormatBgra14, 0x02400050)                      \
    X(KvxPixelFormatBgra16, 0x02400051)                      \
    X(KvxPixelFormatRgba10, 0x0240005F)                      \
    X(KvxPixelFormatRgba12, 0x02400061)                      \
    X(KvxPixelFormatRgba14, 0x02400063)                      \
    X(KvxPixelFormatRgba16, 0x02400064)
// clang-format on

extern "C" {
// Each row of the list becomes one enumerator: X(KvxPixelFormatMono8, 0x01080001) expands to
// KvxPixelFormatMono8 = (0x01080001), and the comma after the last row is legal in an enum. The
// helper is undefined again right after the enum, while KVX_PIXEL_FORMATS stays defined because
// pixel_format_name.cpp expands the same rows a second time with KVX_CODE_NAME_ROW. A new format
// therefore needs one new row and nothing else. Every row but the last must end in a backslash, or
// the list stops there.
#define KVX_PIXEL_FORMAT_CONSTANT(name, code) name = (code),
// The fixed uint32_t base gives the constants the type PixelFormatName and KvxPixelFormatBits
// take, so they pass without a cast. The enum has no name and no scope, so its constants land in
// the global namespace and rely on their prefix. A repeated name does not compile, but a repeated
// code does; the ascending order of the rows makes one easy to spot. KvxPixelFormatBits gives the
// storage size, not the sample depth: Mono10p, 0x010A0046, yields 0x0A, 10 bits, while Mono10,
// 0x01100003, yields 0x10, 16 bits.
enum : uint32_t { KVX_PIXEL_FORMATS(KVX_PIXEL_FORMAT_CONSTANT) };
#undef KVX_PIXEL_FORMAT_CONSTANT
}

// A PFNC code carries the bits one pixel occupies in its bits 16 to 23.
constexpr uint32_t KvxPixelFormatBits(uint32_t pixelFormat) { return (pixelFormat >> 16) & 0xFF; }
