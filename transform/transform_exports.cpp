// transform_exports.cpp - the library's 12 entry points.
//
// The adapter calls the description and the conversion; the version is read by its binding. The
// other entry points belong to features this library does not have (debayer modes, colour
// correction, gamma, other ways to describe an image) and answer KvxErrorNotImplemented.
#include "platform/abi.h"
#include "sdk/kvx_image_transform.h"
#include "transform/entry_frame.h"
#include "transform/image_geometry.h"
#include "transform/image_transform.h"

// Declared from the adapter's own list, so that a definition whose signature drifted does not compile.
#define KVXTRANSFORM_DECLARE_ENTRY_POINT(name, ret, params) extern "C" PLATFORM_EXPORT ret KVX_CALL name params;
// Functions with C linkage cannot be overloaded, so a definition with other parameters clashes
// with its declaration here instead of quietly becoming a second function.
KVX_TRANSFORM_ENTRY_POINTS(KVXTRANSFORM_DECLARE_ENTRY_POINT)
#undef KVXTRANSFORM_DECLARE_ENTRY_POINT

using kvxtransform::ArgumentWriter;
using kvxtransform::Entry;

namespace {

// Shared body of the unsupported entry points. It looks at no argument, so null pointers and odd
// values get the same answer and nothing is written to the caller's memory.
KvxError_t NotImplemented() { return KvxErrorNotImplemented; }
// For entry points whose one parameter is a pointer for the result: there is no input to describe.
void NoArguments(ArgumentWriter&) {}

}  // namespace

// The null check and the version query both sit in the body, so they run inside RunEntry, which
// matters because AnsweredVersion may throw. With the plain frame the value written is 0x02010007,
// that is 2.1.0.7.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxGetImageTransformVersion(uint32_t* version) {
    // Capturing by reference is enough here and in the entries below: Entry keeps only references
    // to the two callables, but the call is finished before it returns, while the parameters and
    // the temporaries still exist.
    return Entry("KvxGetImageTransformVersion", NoArguments, [&]() -> KvxError_t {
        if (version == nullptr) return KvxErrorBadParameter;
        *version = kvxtransform::AnsweredVersion();
        return KvxErrorSuccess;
    });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxGetTechnoInfo(uint32_t* technologies) {
    return Entry("KvxGetTechnoInfo", NoArguments, NotImplemented);
}

// The text pointer is left out of the description; textLength is described by its address, not by
// the value behind it.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxGetErrorInfo(KvxError_t errorCode, char* text, uint32_t* textLength) {
    return Entry(
        "KvxGetErrorInfo",
        [&](ArgumentWriter& a) {
            a.Int(errorCode);
            a.Pointer(textLength);
        },
        NotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxGetApiInfoString(uint32_t infoType, char* text,
                                                                   uint32_t* textLength) {
    return Entry(
        "KvxGetApiInfoString",
        [&](ArgumentWriter& a) {
            a.UInt(infoType);
            a.Pointer(textLength);
        },
        NotImplemented);
}

// The mode goes into the description as a plain number and is not checked against a range, as the
// body refuses every mode alike.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetDebayerMode(uint32_t mode, void* transformInfo) {
    return Entry(
        "KvxSetDebayerMode",
        [&](ArgumentWriter& a) {
            a.UInt(mode);
            a.Pointer(transformInfo);
        },
        NotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetColorCorrectionMatrix3x3(const float* matrix,
                                                                              void* transformInfo) {
    return Entry(
        "KvxSetColorCorrectionMatrix3x3",
        [&](ArgumentWriter& a) {
            // Only the address is passed on; the matrix elements are not read, so a null matrix is
            // described like any other pointer.
            a.Pointer(matrix);
            a.Pointer(transformInfo);
        },
        NotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetGammaCorrection(float gamma, void* transformInfo) {
    return Entry(
        "KvxSetGammaCorrection",
        [&](ArgumentWriter& a) {
            // The float widens to double without loss, so the description carries the exact value
            // the caller passed, including infinities.
            a.Double(gamma);
            a.Pointer(transformInfo);
        },
        NotImplemented);
}

// Fills only image->info; the record's size and data remain for the caller to set before
// KvxImageTransform, which checks both. For Mono10p at width 5, the row takes 50 bits, so
// rowStride is 7, while bytesPerPixel rounds 10 bits up to 2.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetImageInfoFromPixelFormat(uint32_t pixelFormat, uint32_t width,
                                                                              uint32_t height, KvxImage* image) {
    return Entry(
        "KvxSetImageInfoFromPixelFormat",
        [&](ArgumentWriter& a) {
            a.UInt(pixelFormat);
            a.UInt(width);
            a.UInt(height);
            a.Pointer(image);
        },
        [&]() -> KvxError_t {
            // Must come before the call, which binds a reference to image->info. A refusal inside
            // DescribeImage leaves info unchanged.
            if (image == nullptr) return KvxErrorBadParameter;
            return kvxtransform::DescribeImage(pixelFormat, width, height, image->info);
        });
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetImageInfoFromString(const char* text, uint32_t textLength,
                                                                         uint32_t width, uint32_t height,
                                                                         KvxImage* image) {
    return Entry(
        "KvxSetImageInfoFromString",
        [&](ArgumentWriter& a) {
            // Text takes the characters together with textLength as their upper limit; the length
            // is then described again as an argument of its own, keeping the declaration order.
            a.Text(text, textLength);
            a.UInt(textLength);
            a.UInt(width);
            a.UInt(height);
            a.Pointer(image);
        },
        NotImplemented);
}

extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetImageInfoFromInputParameters(uint32_t pixelFormat, uint32_t width,
                                                                                  uint32_t height, uint32_t layout,
                                                                                  KvxImage* image) {
    return Entry(
        "KvxSetImageInfoFromInputParameters",
        [&](ArgumentWriter& a) {
            a.UInt(pixelFormat);
            a.UInt(width);
            a.UInt(height);
            a.UInt(layout);
            a.Pointer(image);
        },
        NotImplemented);
}

// Both images are described by address alone, so neither record is opened on the way to the
// refusal.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxSetImageInfoFromInputImage(const KvxImage* input, uint32_t layout,
                                                                             uint32_t bitsPerPixel, KvxImage* output) {
    return Entry(
        "KvxSetImageInfoFromInputImage",
        [&](ArgumentWriter& a) {
            a.Pointer(input);
            a.UInt(layout);
            a.UInt(bitsPerPixel);
            a.Pointer(output);
        },
        NotImplemented);
}

// The parameter count is judged before the images: a nonzero count answers KvxErrorNotImplemented
// even if source is null. With a count of 0 the parameters pointer is described but otherwise
// ignored, whatever it holds.
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxImageTransform(const KvxImage* source, KvxImage* destination,
                                                                 const void* parameters, uint32_t parameterCount) {
    return Entry(
        "KvxImageTransform",
        [&](ArgumentWriter& a) {
            a.Pointer(source);
            a.Pointer(destination);
            a.Pointer(parameters);
            a.UInt(parameterCount);
        },
        [&]() -> KvxError_t {
            // Conversion parameters are a feature this library does not have.
            if (parameterCount != 0) return KvxErrorNotImplemented;
            // Runs inside the frame, so an exception such as a failed allocation of the demosaic's
            // row buffer comes back as KvxErrorInternalFault instead of crossing the C interface.
            return kvxtransform::TransformImage(source, destination);
        });
}
