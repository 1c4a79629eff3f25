// image_attributes.h - what the host is told about an image: its description record, the image
// status word and the host's image type codes.
//
// The host is built separately: every byte offset and every value below is part of its interface.
#pragma once

#include <cstddef>
#include <cstdint>

// The image status word the three image callbacks write through the host's pointer.
enum : uint32_t {
    kImageStatusReady = 0,           // a frame is waiting, or the call completed
    kImageStatusEmpty = 0x1000,      // no frame yet
    kImageStatusFailed = 0x2000,     // the image request failed; the error text says why
    kImageStatusNoChannel = 0x3000,  // no SDK binding, no camera table, or the channel is out of range
};

// The host's image type codes.
enum : uint32_t {
    kHostImageMono8 = 0,
    kHostImageRgbPlanes = 2,  // three 8-bit planes red, green, blue, each width x height bytes
    kHostImageMono16 = 9,
    kHostImageMono10 = 12,
    kHostImageMono12 = 13,
    kHostImageMono14 = 16,
    kHostImageMono12Packed = 18,
};

// Records with a layout level above this carry the timestamp.
constexpr int32_t kTimestampLayoutLevel = 44;

// Packed to 4: a host whose record ends before the timestamp need not align it to 8.
#pragma pack(push, 4)
struct ImageAttributes {
    int32_t layoutLevel;  // the host's; read only
    uint32_t width;
    uint32_t height;
    uint32_t lineLength;
    uint32_t imageType;
    uint32_t rectX;
    uint32_t rectY;
    uint32_t rectWidth;
    uint32_t rectHeight;
    uint32_t offsetX;
    uint32_t offsetY;
    uint32_t unused44;   // never written
    uint64_t timestamp;  // only when layoutLevel > kTimestampLayoutLevel
};
#pragma pack(pop)

static_assert(sizeof(ImageAttributes) == 56, "the host's record is 56 bytes");
static_assert(offsetof(ImageAttributes, layoutLevel) == 0, "");
static_assert(offsetof(ImageAttributes, width) == 4, "");
static_assert(offsetof(ImageAttributes, height) == 8, "");
static_assert(offsetof(ImageAttributes, lineLength) == 12, "");
static_assert(offsetof(ImageAttributes, imageType) == 16, "");
static_assert(offsetof(ImageAttributes, rectX) == 20, "");
static_assert(offsetof(ImageAttributes, rectY) == 24, "");
static_assert(offsetof(ImageAttributes, rectWidth) == 28, "");
static_assert(offsetof(ImageAttributes, rectHeight) == 32, "");
static_assert(offsetof(ImageAttributes, offsetX) == 36, "");
static_assert(offsetof(ImageAttributes, offsetY) == 40, "");
static_assert(offsetof(ImageAttributes, timestamp) == 48, "");
