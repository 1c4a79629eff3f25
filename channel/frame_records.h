// frame_records.h - a channel's frame records and its conversion target, each owning its memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "channel/frame_queue.h"
#include "sdk/kvx_api.h"
#include "sdk/kvx_image_transform.h"

namespace adapter {

// Resizes a heap block as std::realloc does: null when the memory cannot be had, the old block
// then untouched.
using Reallocate = void* (*)(void* block, size_t size);

// One frame record: the KvxFrame_t exchanged with the SDK, with the data buffer it owns and the
// context block it holds, which the record's first context slot points to. Never copied or
// moved: from announcement until revocation the SDK holds the record's address and its buffer's.
class FrameRecord {
public:
    FrameRecord() = default;
    ~FrameRecord();
    FrameRecord(const FrameRecord&) = delete;
    FrameRecord& operator=(const FrameRecord&) = delete;

    // The record as the SDK gets it.
    KvxFrame_t* Frame() { return &frame_; }
    uint32_t BufferSize() const { return frame_.bufferSize; }

    // Gives the data buffer `size` bytes (its contents are not kept). False when the memory
    // cannot be had: the old buffer and its size stay.
    bool ResizeBuffer(uint32_t size, Reallocate reallocate = std::realloc);
    // Points the record's context slot at its context block, the first time. The block's fields
    // are written only when they change: on a started channel the delivery thread reads them.
    void SetContext(int64_t channelID, uint32_t bufferID);
    const FrameContext* Context() const { return static_cast<const FrameContext*>(frame_.context[0]); }

private:
    KvxFrame_t frame_ = {};
    FrameContext context_ = {};
};

// A channel's frame records in announcement order. Every record lives in a block of its own, so
// adding or removing records never moves the others.
class FrameRecords {
public:
    size_t size() const { return records_.size(); }
    FrameRecord& operator[](size_t i) { return *records_[i]; }
    const FrameRecord& operator[](size_t i) const { return *records_[i]; }
    // Brings the count to n: records added at the end are all zero (no buffer, no context);
    // records removed from the end release their buffer and context.
    void Resize(size_t n);

private:
    std::vector<std::unique_ptr<FrameRecord>> records_;
};

// The conversion target of colour frames: a KvxImage that owns its data buffer. Without a buffer
// the channel delivers its frames unconverted.
class ConvertedImage {
public:
    ConvertedImage() = default;
    ~ConvertedImage() { Release(); }
    ConvertedImage(ConvertedImage&& other) noexcept;
    ConvertedImage& operator=(ConvertedImage&& other) noexcept;

    // The record the transform library describes and converts into.
    KvxImage* Record() { return &image_; }
    const KvxImage& Image() const { return image_; }
    bool HasBuffer() const { return image_.data != nullptr; }
    // Width times height as the transform library described the image.
    uint64_t PixelCount() const { return uint64_t{image_.info.width} * image_.info.height; }

    // Gives the data buffer `size` bytes and sets the record's size field. False when the memory
    // cannot be had: the old buffer stays.
    bool Resize(uint64_t size, Reallocate reallocate = std::realloc);
    // Frees the buffer and zeroes the whole record, description included.
    void Release();

private:
    KvxImage image_ = {};
};

}  // namespace adapter
