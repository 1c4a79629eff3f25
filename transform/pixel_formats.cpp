// pixel_formats.cpp - the table of formats the library converts into RGB8.
#include "transform/pixel_formats.h"

namespace kvxtransform {
namespace {

using L = Layout;
using S = Storage;

constexpr PixelFormat kFormats[] = {
    {0x01080001, L::Mono, S::Byte, 8},          // Mono8
    {0x01100003, L::Mono, S::Word, 10},         // Mono10
    {0x01100005, L::Mono, S::Word, 12},         // Mono12
    {0x01100025, L::Mono, S::Word, 14},         // Mono14
    {0x01100007, L::Mono, S::Word, 16},         // Mono16
    {0x010A0046, L::Mono, S::Lsb10p, 10},       // Mono10p
    {0x010C0047, L::Mono, S::Lsb12p, 12},       // Mono12p
    {0x010C0006, L::Mono, S::Gev12Packed, 12},  // Mono12Packed

    {0x01080008, L::BayerGR, S::Byte, 8},  // BayerGR8
    {0x01080009, L::BayerRG, S::Byte, 8},  // BayerRG8
    {0x0108000A, L::BayerGB, S::Byte, 8},  // BayerGB8
    {0x0108000B, L::BayerBG, S::Byte, 8},  // BayerBG8

    {0x0110000C, L::BayerGR, S::Word, 10},  // BayerGR10
    {0x0110000D, L::BayerRG, S::Word, 10},  // BayerRG10
    {0x0110000E, L::BayerGB, S::Word, 10},  // BayerGB10
    {0x0110000F, L::BayerBG, S::Word, 10},  // BayerBG10

    {0x01100010, L::BayerGR, S::Word, 12},  // BayerGR12
    {0x01100011, L::BayerRG, S::Word, 12},  // BayerRG12
    {0x01100012, L::BayerGB, S::Word, 12},  // BayerGB12
    {0x01100013, L::BayerBG, S::Word, 12},  // BayerBG12

    {0x0110002E, L::BayerGR, S::Word, 16},  // BayerGR16
    {0x0110002F, L::BayerRG, S::Word, 16},  // BayerRG16
    {0x01100030, L::BayerGB, S::Word, 16},  // BayerGB16
    {0x01100031, L::BayerBG, S::Word, 16},  // BayerBG16

    {0x010A0056, L::BayerGR, S::Lsb10p, 10},  // BayerGR10p
    {0x010A0058, L::BayerRG, S::Lsb10p, 10},  // BayerRG10p
    {0x010A0054, L::BayerGB, S::Lsb10p, 10},  // BayerGB10p
    {0x010A0052, L::BayerBG, S::Lsb10p, 10},  // BayerBG10p

    {0x010C0057, L::BayerGR, S::Lsb12p, 12},  // BayerGR12p
    {0x010C0059, L::BayerRG, S::Lsb12p, 12},  // BayerRG12p
    {0x010C0055, L::BayerGB, S::Lsb12p, 12},  // BayerGB12p
    {0x010C0053, L::BayerBG, S::Lsb12p, 12},  // BayerBG12p

    {0x02180014, L::Rgb, S::Byte, 8},   // RGB8
    {0x02180015, L::Bgr, S::Byte, 8},   // BGR8
    {0x02200016, L::Rgba, S::Byte, 8},  // RGBa8
    {0x02200017, L::Bgra, S::Byte, 8},  // BGRa8

    {0x02100032, L::Yuyv, S::Byte, 8},  // YUV422_8: Y0 U Y1 V
    {0x0210001F, L::Uyvy, S::Byte, 8},  // YUV422_8_UYVY: U Y0 V Y1
};

}  // namespace

const PixelFormat* FindPixelFormat(uint32_t code) {
    for (const PixelFormat& format : kFormats) {
        if (format.code == code) return &format;
    }
    return nullptr;
}

}  // namespace kvxtransform
