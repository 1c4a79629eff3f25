// transform_exports.cpp - the simulated image transform library.
//
// It has no session of its own: the version is answered at any time, the image description
// is filled from the pixel format code, the conversions come with the frame path.
#include "sdk/kvx_image_transform.h"
#include "sim/sim_call.h"
#include "sim/sim_entry_points.h"

using kvxsim::Args;
using kvxsim::Guarded;

namespace {

// Serves as the guarded body of the entry points below that have no behaviour of their own: the
// call and its arguments still go through Guarded, the caller gets KvxErrorNotImplemented, and no
// output parameter is written.
KvxError_t NotImplemented() { return KvxErrorNotImplemented; }

}  // namespace

// The version is read from the current configuration inside the call rather than kept here, so the
// answer can follow a change of configuration while the library stays loaded.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxGetImageTransformVersion(uint32_t* version) {
    return Guarded(
        "KvxGetImageTransformVersion", nullptr, [](Args&) {},
        [&]() -> KvxError_t {
            // Null is refused inside the guarded body, so the refusal is an ordinary result of the
            // call and passes back through Guarded like a success.
            if (version == nullptr) return KvxErrorBadParameter;
            *version = kvxsim::ConfigStore::Get().Current()->imageTransformVersion;
            return KvxErrorSuccess;
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxGetTechnoInfo(uint32_t* technologies) {
    return Guarded("KvxGetTechnoInfo", nullptr, [](Args&) {}, NotImplemented);
}

// The argument writer gets the error code and the address of the length; the text buffer is left
// out, and neither output is written.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxGetErrorInfo(KvxError_t errorCode, char* text, uint32_t* textLength) {
    return Guarded(
        "KvxGetErrorInfo", nullptr, [&](Args& a) { a.Int(errorCode).Pointer(textLength); }, NotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxGetApiInfoString(uint32_t infoType, char* text, uint32_t* textLength) {
    return Guarded(
        "KvxGetApiInfoString", nullptr, [&](Args& a) { a.UInt(infoType).Pointer(textLength); }, NotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetDebayerMode(uint32_t mode, void* transformInfo) {
    return Guarded(
        "KvxSetDebayerMode", nullptr, [&](Args& a) { a.UInt(mode).Pointer(transformInfo); }, NotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetColorCorrectionMatrix3x3(const float* matrix, void* transformInfo) {
    return Guarded(
        "KvxSetColorCorrectionMatrix3x3", nullptr, [&](Args& a) { a.Pointer(matrix).Pointer(transformInfo); },
        NotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetGammaCorrection(float gamma, void* transformInfo) {
    return Guarded(
        "KvxSetGammaCorrection", nullptr, [&](Args& a) { a.Double(gamma).Pointer(transformInfo); }, NotImplemented);
}

// Fills the description from the format code and the size alone. Null is the one input refused;
// fields of the image that are not assigned below keep what the caller left in them.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetImageInfoFromPixelFormat(uint32_t pixelFormat, uint32_t width,
                                                                             uint32_t height, KvxImage* image) {
    return Guarded(
        "KvxSetImageInfoFromPixelFormat", nullptr,
        [&](Args& a) { a.UInt(pixelFormat).UInt(width).UInt(height).Pointer(image); },
        [&]() -> KvxError_t {
            if (image == nullptr) return KvxErrorBadParameter;
            // Pixel format codes carry the bits per pixel in bits 16..23.
            const uint32_t bits = (pixelFormat >> 16) & 0xFF;
            // A worked case: code 0x01080001 has 0x08 in bits 16..23, so a pixel takes 8 bits, and
            // width 64 gives 1 byte per pixel and a row of 64 bytes. Zero in those bits gives zero
            // for all three, still with success.
            image->info.width = width;
            image->info.height = height;
            image->info.pixelFormat = pixelFormat;
            image->info.bitsPerPixel = bits;
            // Rounded up to whole bytes: 12 bits report 2 bytes per pixel, though the row below is
            // counted as packed.
            image->info.bytesPerPixel = (bits + 7) / 8;
            // Rounded up once, at the end of the row: 5 pixels of 12 bits are 60 bits, so 8 bytes
            // and not 5 times 2. The product is formed in 64 bits because 32 would wrap, for
            // instance at width 2^28 with 16 bits.
            image->info.rowStride = static_cast<uint32_t>((static_cast<uint64_t>(width) * bits + 7) / 8);
            return KvxErrorSuccess;
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetImageInfoFromString(const char* text, uint32_t textLength,
                                                                        uint32_t width, uint32_t height,
                                                                        KvxImage* image) {
    return Guarded(
        "KvxSetImageInfoFromString", nullptr,
        [&](Args& a) { a.Text(text, textLength).UInt(textLength).UInt(width).UInt(height).Pointer(image); },
        NotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetImageInfoFromInputParameters(uint32_t pixelFormat, uint32_t width,
                                                                                 uint32_t height, uint32_t layout,
                                                                                 KvxImage* image) {
    return Guarded(
        "KvxSetImageInfoFromInputParameters", nullptr,
        [&](Args& a) { a.UInt(pixelFormat).UInt(width).UInt(height).UInt(layout).Pointer(image); }, NotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetImageInfoFromInputImage(const KvxImage* input, uint32_t layout,
                                                                            uint32_t bitsPerPixel, KvxImage* output) {
    return Guarded(
        "KvxSetImageInfoFromInputImage", nullptr,
        [&](Args& a) { a.Pointer(input).UInt(layout).UInt(bitsPerPixel).Pointer(output); }, NotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxImageTransform(const KvxImage* source, KvxImage* destination,
                                                                const void* parameters, uint32_t parameterCount) {
    return Guarded(
        "KvxImageTransform", nullptr,
        [&](Args& a) { a.Pointer(source).Pointer(destination).Pointer(parameters).UInt(parameterCount); },
        NotImplemented);
}
