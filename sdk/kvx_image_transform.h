// kvx_image_transform.h - the image transform library's record and entry points as the adapter uses them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/kvx_api.h"

extern "C" {

// The image description that the library fills; only width and height are read by the adapter.
struct KvxImageInfo {
    // The fields that the adapter does not read must stay too: the library writes the whole
    // description into the caller's memory, and a shorter struct would be overrun.
    uint32_t width;
    uint32_t height;
    uint32_t pixelFormat;
    uint32_t bitsPerPixel;
    uint32_t rowStride;
    uint32_t componentCount;
    uint32_t layout;
    uint32_t bytesPerPixel;
    // Brings the description to ten 4-byte words, 40 bytes in all.
    uint32_t reserved[2];
};

// Serves as both the source and the destination of KvxImageTransform. The description is embedded
// by value, while the pixels stay outside, so copies of the record share one pixel buffer.
struct KvxImage {
    uint32_t size;
    // Fills the gap that the alignment of the pointer would otherwise leave, which puts data at 8.
    uint32_t reserved;
    void* data;
    KvxImageInfo info;
};

}  // extern "C"

// Two 4-byte words, an 8-byte pointer and the 40-byte description: 8 + 8 + 40 = 56.
constexpr uint32_t kKvxImageSize = 56;
constexpr uint32_t kKvxPixelFormatRgb8 = 0x02180014;

static_assert(sizeof(KvxImage) == kKvxImageSize, "KvxImage is exchanged as 56 bytes");
static_assert(offsetof(KvxImage, data) == 8, "");
static_assert(offsetof(KvxImage, info) == 16, "");
// Reaches into the nested record: info starts at 16 and height follows the 4-byte width. This pins
// the order of the two fields that the adapter reads.
static_assert(offsetof(KvxImage, info.height) == 20, "");

// The 12 entry points, in binding order: X(name, return type, parameter list).
// clang-format off
#define KVX_TRANSFORM_ENTRY_POINTS(X)                                                                            \
    X(KvxGetImageTransformVersion, KvxError_t, (uint32_t * version))                                              \
    X(KvxGetTechnoInfo, KvxError_t, (uint32_t * technologies))                                                    \
    X(KvxGetErrorInfo, KvxError_t, (KvxError_t errorCode, char* text, uint32_t* textLength))                     \
    X(KvxGetApiInfoString, KvxError_t, (uint32_t infoType, char* text, uint32_t* textLength))                    \
    X(KvxSetDebayerMode, KvxError_t, (uint32_t mode, void* transformInfo))                                        \
    X(KvxSetColorCorrectionMatrix3x3, KvxError_t, (const float* matrix, void* transformInfo))                     \
    X(KvxSetGammaCorrection, KvxError_t, (float gamma, void* transformInfo))                                      \
    X(KvxSetImageInfoFromPixelFormat, KvxError_t, (uint32_t pixelFormat, uint32_t width, uint32_t height, KvxImage* image)) \
    X(KvxSetImageInfoFromString, KvxError_t,                                                                      \
      (const char* text, uint32_t textLength, uint32_t width, uint32_t height, KvxImage* image))                  \
    X(KvxSetImageInfoFromInputParameters, KvxError_t,                                                             \
      (uint32_t pixelFormat, uint32_t width, uint32_t height, uint32_t layout, KvxImage* image))                  \
    X(KvxSetImageInfoFromInputImage, KvxError_t,                                                                  \
      (const KvxImage* input, uint32_t layout, uint32_t bitsPerPixel, KvxImage* output))                          \
    X(KvxImageTransform, KvxError_t,                                                                              \
      (const KvxImage* source, KvxImage* destination, const void* parameters, uint32_t parameterCount))
// clang-format on

extern "C" {
// Reuses the row macro of kvx_api.h, so these pointers get the same calling convention as the
// SDK's: the KvxImageTransform row yields KvxImageTransform_t. Both lists share one namespace of
// type names, so a name used in one must not return in the other with a different signature.
KVX_TRANSFORM_ENTRY_POINTS(KVX_DECLARE_POINTER_TYPE)
}
