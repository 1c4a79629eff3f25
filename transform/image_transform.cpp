// image_transform.cpp - the checks around a conversion.
#include "transform/image_transform.h"

#include <cstdint>

#include "transform/conversions.h"
#include "transform/image_geometry.h"

namespace kvxtransform {
namespace {

// The order matters: size is compared before data is read, so a record that declares itself too
// short is refused without relying on its data field.
KvxError_t CheckRecord(const KvxImage* image) {
    if (image == nullptr) return KvxErrorBadParameter;
    if (image->size < kKvxImageSize) return KvxErrorStructSize;
    if (image->data == nullptr) return KvxErrorBadParameter;
    return KvxErrorSuccess;
}

// Both ranges are half open, so buffers that merely touch pass: 10 bytes at 100 and a buffer at
// 110 do not overlap. Integers are compared because ordering pointers into unrelated objects is
// unspecified in C++.
bool Overlap(const void* a, size_t aBytes, const void* b, size_t bBytes) {
    const auto aBegin = reinterpret_cast<uintptr_t>(a), bBegin = reinterpret_cast<uintptr_t>(b);
    return aBegin < bBegin + bBytes && bBegin < aBegin + aBytes;
}

}  // namespace

KvxError_t TransformImage(const KvxImage* source, KvxImage* destination) {
    KvxError_t status = CheckRecord(source);
    if (status == KvxErrorSuccess) status = CheckRecord(destination);
    if (status != KvxErrorSuccess) return status;

    // The descriptions are measured again: a record may have been filled by hand.
    ImageGeometry from, to;
    status = MeasureImage(source->info.pixelFormat, source->info.width, source->info.height, from);
    if (status != KvxErrorSuccess) return status;
    if (destination->info.pixelFormat != kKvxPixelFormatRgb8) return KvxErrorNotSupported;
    if (destination->info.width != from.width || destination->info.height != from.height) {
        return KvxErrorInvalidValue;
    }
    // The destination can fail where the source passed: a Mono8 row 2,000,000,000 pixels wide fits
    // the 32-bit stride, but the same row in RGB8 needs 6,000,000,000 bytes.
    status = MeasureImage(kKvxPixelFormatRgb8, from.width, from.height, to);
    if (status != KvxErrorSuccess) return status;
    // Conversion in place is refused because output would overwrite samples still to be read; a
    // demosaic, for one, reads the row above after writing that row's pixels.
    if (Overlap(source->data, from.bytes, destination->data, to.bytes)) return KvxErrorBadParameter;

    ConvertToRgb8(from, static_cast<const uint8_t*>(source->data), static_cast<uint8_t*>(destination->data));
    return KvxErrorSuccess;
}

}  // namespace kvxtransform
