// frame_records.cpp - frame records and the conversion target: their memory and nothing else.
#include "channel/frame_records.h"

#include <algorithm>
#include <utility>

namespace adapter {

static_assert(sizeof(size_t) == sizeof(uint64_t), "buffer sizes are taken in 64 bits");

namespace {

// Resizes *block to `size` bytes. realloc(block, 0) may free the block and answer null, which
// would read as a failure with the block gone: an empty buffer is released instead.
bool ResizeBlock(void*& block, size_t size, Reallocate reallocate) {
    if (size == 0) {
        std::free(block);
        block = nullptr;
        return true;
    }
    void* resized = reallocate(block, size);
    if (resized == nullptr) return false;
    block = resized;
    return true;
}

}  // namespace

FrameRecord::~FrameRecord() { std::free(frame_.buffer); }

bool FrameRecord::ResizeBuffer(uint32_t size, Reallocate reallocate) {
    if (!ResizeBlock(frame_.buffer, size, reallocate)) return false;
    frame_.bufferSize = size;
    return true;
}

void FrameRecord::SetContext(int64_t channelID, uint32_t bufferID) {
    if (frame_.context[0] == nullptr) {
        context_ = FrameContext{channelID, bufferID};
        frame_.context[0] = &context_;
        return;
    }
    if (context_.channelID != channelID) context_.channelID = channelID;
    if (context_.bufferID != bufferID) context_.bufferID = bufferID;
}

void FrameRecords::Resize(size_t n) {
    records_.resize(std::min(n, records_.size()));
    while (records_.size() < n) records_.push_back(std::make_unique<FrameRecord>());
}

ConvertedImage::ConvertedImage(ConvertedImage&& other) noexcept : image_(other.image_) { other.image_ = KvxImage{}; }

ConvertedImage& ConvertedImage::operator=(ConvertedImage&& other) noexcept {
    if (this != &other) {
        Release();
        image_ = std::exchange(other.image_, KvxImage{});
    }
    return *this;
}

bool ConvertedImage::Resize(uint64_t size, Reallocate reallocate) {
    if (!ResizeBlock(image_.data, static_cast<size_t>(size), reallocate)) return false;
    image_.size = kKvxImageSize;
    return true;
}

void ConvertedImage::Release() {
    std::free(image_.data);
    image_ = KvxImage{};
}

}  // namespace adapter
