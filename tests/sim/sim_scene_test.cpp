// The mono scene in each layout: every sample the ramp (x + y + frame ID) mod 256 scaled to the
// format's whole range, as sim/README.md writes it.
#include <condition_variable>
#include <mutex>

#include "sdk/kvx_pixel_format.h"
#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

// The size must match the Width and Height written into the configuration below, since Sample
// derives its row length from kWidth.
constexpr uint32_t kWidth = 16, kHeight = 3;  // the levels pass 255 and wrap to 0
// The frame ID's share of the ramp, 240. Row 0 thus runs from 240 to 240 + 15 = 255, and the last
// sample of row 1 reaches 256, which wraps to 0.
constexpr uint32_t kFirstFrameIdMod256 = 0xF0;

// The callback and the waiting test share g_filled under this mutex.
std::mutex g_mutex;
std::condition_variable g_arrived;
bool g_filled = false;

// The frame callback. It sets the flag under the lock, so the waiting test cannot miss the change
// between checking the flag and going to sleep.
void KVX_CALL OnFrame(KvxHandle_t, KvxHandle_t, KvxFrame_t*) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_filled = true;
    g_arrived.notify_all();
}

// How samples lie in a row: one byte each, two bytes with the low one first, a continuous bit
// stream from the lowest bit up, or two 12-bit samples in three bytes.
enum class Layout { Byte, Word, PackedLsb, Packed12 };

struct SceneRow {
    const char* format;
    uint32_t code, depth;
    Layout layout;
};

// The sample at (x, y) read back from the bytes of a row-aligned image.
uint32_t Sample(const std::vector<uint8_t>& image, const SceneRow& row, uint32_t x, uint32_t y) {
    // Rows start on whole bytes, so the bit count is rounded up: 16 samples of 10 bits are 160
    // bits, or 20 bytes.
    const size_t rowBytes = (size_t{kWidth} * KvxPixelFormatBits(row.code) + 7) / 8;
    const uint8_t* line = image.data() + y * rowBytes;
    switch (row.layout) {
        case Layout::Byte: return line[x];
        case Layout::Word: return line[2 * x] | line[2 * x + 1] << 8;
        case Layout::PackedLsb: {
            uint32_t sample = 0;
            for (uint32_t b = 0; b < row.depth; ++b) {
                // Bits are collected one by one because a sample can straddle bytes. At 10 bits,
                // sample 1 covers bits 10 to 19 and so starts at bit 2 of byte 1.
                const size_t bit = size_t{x} * row.depth + b;
                sample |= ((line[bit / 8] >> (bit % 8)) & 1u) << b;
            }
            return sample;
        }
        case Layout::Packed12: {
            // The outer bytes hold the upper eight bits of the two samples, and the middle byte
            // holds their low nibbles, the even sample's in its lower half. The bytes AB 3C DE
            // read as 0xABC and 0xDE3.
            const uint8_t* pair = line + 3 * (x / 2);
            return x % 2 == 0 ? (pair[0] << 4 | (pair[1] & 0xF)) : (pair[2] << 4 | pair[1] >> 4);
        }
    }
    return 0;
}

TEST(SimScene, MonoFormatsCarryTheRampOverTheirWholeRange) {
    const SceneRow rows[] = {
        {"Mono8", 0x01080001, 8, Layout::Byte},         {"Mono12", 0x01100005, 12, Layout::Word},
        {"Mono16", 0x01100007, 16, Layout::Word},       {"Mono10p", 0x010A0046, 10, Layout::PackedLsb},
        {"Mono12p", 0x010C0047, 12, Layout::PackedLsb}, {"Mono12Packed", 0x010C0006, 12, Layout::Packed12}};
    for (const SceneRow& row : rows) {
        SCOPED_TRACE(row.format);
        ClearSimEnvironment();
        Sdk sdk;
        ASSERT_TRUE(sdk.Load());
        const std::string configuration = R"({"cameras": [{"id": "CAM", "timing": "buffers", "features": [
            {"name": "Width", "type": "Int", "value": 16}, {"name": "Height", "type": "Int", "value": 3},
            {"name": "PixelFormat", "type": "Enum", "entries": [{"name": ")" +
                                          std::string(row.format) + R"(", "value": )" + std::to_string(row.code) +
                                          R"(}]},
            {"name": "AcquisitionStart", "type": "Command"}]}]})";
        ASSERT_EQ(sdk.LoadConfiguration(configuration.c_str()), 0);
        ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
        KvxHandle_t camera = nullptr;
        ASSERT_EQ(sdk.KvxCameraOpen("CAM", 1, &camera), KvxErrorSuccess);
        uint32_t payload = 0;
        ASSERT_EQ(sdk.KvxPayloadSizeGet(camera, &payload), KvxErrorSuccess);
        // The buffer takes its size from the SDK's own payload answer, and the filler 0xEE stands
        // wherever no sample is written.
        std::vector<uint8_t> image(payload, 0xEE);
        KvxFrame_t frame = {};
        frame.buffer = image.data();
        frame.bufferSize = payload;
        // The format before this one left the flag true. Without the reset, the wait below would
        // return before the new frame is filled.
        g_filled = false;
        ASSERT_EQ(sdk.KvxFrameAnnounce(camera, &frame, sizeof frame), KvxErrorSuccess);
        ASSERT_EQ(sdk.KvxCaptureStart(camera), KvxErrorSuccess);
        ASSERT_EQ(sdk.KvxCaptureFrameQueue(camera, &frame, &OnFrame), KvxErrorSuccess);
        ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
        {
            std::unique_lock<std::mutex> lock(g_mutex);
            // The predicate covers a frame that arrives before the wait begins as well as a
            // spurious wake-up. The time limit turns a lost frame into a failure instead of a
            // hang.
            ASSERT_TRUE(g_arrived.wait_for(lock, std::chrono::seconds(10), [] { return g_filled; }));
        }
        ASSERT_EQ(sdk.KvxCaptureEnd(camera), KvxErrorSuccess);
        const uint32_t max = (1u << row.depth) - 1;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const uint32_t level = (x + y + kFirstFrameIdMod256) % 256;
                // Level 255 maps to the largest sample, and adding 127 before the division rounds
                // to the nearest. At 10 bits, level 240 gives (240 * 1023 + 127) / 255 = 963. At 8
                // bits the level comes out unchanged.
                EXPECT_EQ(Sample(image, row, x, y), (level * max + 127) / 255) << "x " << x << ", y " << y;
            }
        }
        EXPECT_EQ(Sample(image, row, 15, 0), max) << "level 255 is the largest sample";
        EXPECT_EQ(Sample(image, row, 15, 1), 0u) << "and the ramp wraps to 0";
        sdk.KvxShutdown();
        sdk.Unload();
    }
}

}  // namespace
}  // namespace simtest
