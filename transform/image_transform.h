// image_transform.h - what KvxImageTransform does with its two described images.
#pragma once

#include "sdk/kvx_api.h"
#include "sdk/kvx_image_transform.h"

namespace kvxtransform {

// Converts `source` into `destination`, which must be described as RGB8 of the same width and
// height. Refusals, each before a byte is written: KvxErrorBadParameter for a missing record or data
// pointer and for overlapping data; KvxErrorStructSize for a record smaller than 56 bytes;
// KvxErrorNotSupported for a source format the library does not read or a destination other than
// RGB8; KvxErrorInvalidValue for a description the format cannot have or a destination whose size
// differs from the source's.
KvxError_t TransformImage(const KvxImage* source, KvxImage* destination);

}  // namespace kvxtransform
