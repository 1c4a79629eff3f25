// Frame records and the conversion target: memory that frees itself and never moves under the SDK.
#include <gtest/gtest.h>

#include <cstdlib>

#include "channel/frame_records.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

// Pins buffer and record addresses across resizing, refused allocation, context changes and moves,
// since a pointer handed out earlier must keep its meaning. Several tests take an address first,
// run the operation, then compare. RefuseMemory is passed as the allocator argument and returns
// null each time, so the failure path runs without exhausting real memory.
void* RefuseMemory(void*, size_t) { return nullptr; }

TEST(FrameRecords, AddingAndRemovingRecordsMovesNoneOfTheOthers) {
    FrameRecords records;
    records.Resize(8);
    std::vector<const KvxFrame_t*> addresses;
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_TRUE(records[i].ResizeBuffer(64));
        records[i].SetContext(3, static_cast<uint32_t>(i));
        addresses.push_back(records[i].Frame());
    }
    // Shrinking to 4 drops records 4 to 7, which had buffers and contexts, so the last growth must
    // bring them back zeroed while records 0 to 3 keep their addresses.
    records.Resize(16);
    records.Resize(4);
    records.Resize(16);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].Frame(), addresses[i]) << i;
        EXPECT_EQ(records[i].BufferSize(), 64u);
        EXPECT_EQ(records[i].Context()->bufferID, i);
    }
    for (size_t i = 4; i < 16; ++i) {
        const KvxFrame_t* frame = records[i].Frame();
        EXPECT_EQ(frame->buffer, nullptr) << "records added at the end are all zero: " << i;
        EXPECT_EQ(frame->bufferSize, 0u);
        EXPECT_EQ(frame->context[0], nullptr);
    }
}

// Without memory the record keeps what it had: a buffer the SDK may know, and the size that says
// how large it is.
TEST(FrameRecords, AFailedResizeKeepsTheOldBufferAndSize) {
    FrameRecord record;
    ASSERT_TRUE(record.ResizeBuffer(4096));
    void* const buffer = record.Frame()->buffer;
    // The size must stay 4096 along with the old pointer; recording 8192 would let a writer run
    // past the end of the buffer.
    EXPECT_FALSE(record.ResizeBuffer(8192, &RefuseMemory));
    EXPECT_EQ(record.Frame()->buffer, buffer);
    EXPECT_EQ(record.BufferSize(), 4096u);

    ConvertedImage target;
    ASSERT_TRUE(target.Resize(300));
    void* const data = target.Image().data;
    EXPECT_FALSE(target.Resize(600, &RefuseMemory));
    EXPECT_EQ(target.Image().data, data);
    EXPECT_TRUE(target.HasBuffer());
}

TEST(FrameRecords, AnEmptySizeReleasesTheBuffer) {
    FrameRecord record;
    ASSERT_TRUE(record.ResizeBuffer(16));
    // Zero counts as success, although the buffer ends up null.
    EXPECT_TRUE(record.ResizeBuffer(0));
    EXPECT_EQ(record.Frame()->buffer, nullptr);
    EXPECT_EQ(record.BufferSize(), 0u);
}

TEST(FrameRecords, ContextIsWrittenOnlyWhenItChanges) {
    FrameRecord record;
    record.SetContext(2, 5);
    const FrameContext* context = record.Context();
    ASSERT_NE(context, nullptr);
    record.SetContext(2, 5);
    EXPECT_EQ(record.Context(), context) << "made once";
    record.SetContext(1, 7);
    // `context` was fetched before this change, so reading 1 and 7 through it shows that the
    // values are replaced in place.
    EXPECT_EQ(context->channelID, 1);
    EXPECT_EQ(context->bufferID, 7u);
}

TEST(ConvertedImage, ReleaseZeroesTheWholeRecord) {
    ConvertedImage target;
    // 48 bytes hold the 4 x 4 pixels set below at three bytes each.
    ASSERT_TRUE(target.Resize(48));
    target.Record()->info.width = 4;
    target.Record()->info.height = 4;
    EXPECT_EQ(target.Image().size, 56u);
    EXPECT_EQ(target.PixelCount(), 16u);
    ConvertedImage moved(std::move(target));
    EXPECT_FALSE(target.HasBuffer()) << "the buffer has one owner";
    moved.Release();
    const KvxImage& image = moved.Image();
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.size, 0u);
    EXPECT_EQ(image.info.width, 0u);
    EXPECT_EQ(moved.PixelCount(), 0u);
}

}  // namespace
