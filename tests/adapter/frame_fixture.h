// frame_fixture.h - a host that acquires: channels whose cameras stay open after the hand-out,
// the acquisition and image callbacks, and bounded waits for what the delivery thread does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/image_attributes.h"
#include "tests/adapter/adapter_fixture.h"

namespace frametest {

// Cameras that deliver frames (tests/harness/sim_configs.h).
using harness::FrameCamera;
using harness::ToSimCamera;

// Bytes of a frame's image as the simulator fills them.
std::vector<uint8_t> Pattern(uint64_t frameId, size_t size);

// A host's image buffer followed by a guard area the adapter must never write.
class ImageBuffer {
public:
    explicit ImageBuffer(size_t size);
    uint8_t* get() { return bytes_.data(); }
    std::vector<uint8_t> Image() const { return std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + size_); }
    bool GuardUntouched() const;
    static constexpr uint8_t kFill = 0xA5;

private:
    size_t size_;
    std::vector<uint8_t> bytes_;
};

class FrameTest : public AdapterTest {
protected:
    // Loads the configuration and hands every camera out as a channel; the journal starts empty.
    void HandOut(const std::vector<FrameCamera>& cameras);
    VideoChannelDescriptor& Channel(int64_t channel) { return *descriptors.at(static_cast<size_t>(channel)).get(); }

    // Each call starts from an untouched error text.
    uint32_t Start(int64_t channel);
    uint32_t Stop(int64_t channel);
    uint32_t ImageStatus(int64_t channel);
    uint32_t Attributes(int64_t channel, ImageAttributes& attributes, uint32_t& status);
    uint32_t Fetch(int64_t channel, void* destination, uint32_t& status);

    // Bounded waits for the delivery thread (a few seconds; a timely run takes milliseconds).
    ::testing::AssertionResult WaitForImage(int64_t channel);
    ::testing::AssertionResult WaitForLog(const std::string& needle, size_t count = 1);
    ::testing::AssertionResult WaitForCallbacks(const char* cameraId, uint64_t count);

    harness::ErrorText text;
    std::vector<harness::HostDescriptor> descriptors;
};

}  // namespace frametest
