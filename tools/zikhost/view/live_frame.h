// live_frame.h - the newest frame for the live view's viewers. The acquisition hands every frame
// in and goes on at the camera's rate; a copy is kept only when a viewer took the last one, and
// it is encoded once, however many viewers ask, so a slow viewer skips frames and nothing queues.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/zikhost/acquisition/acquisition.h"
#include "tools/zikhost/view/display_image.h"

namespace zikhost {

// A frame as the adapter handed it over.
struct KeptFrame {
    int64_t number = 0;  // counts from 1 in the run
    ImageAttributes attributes{};
    std::vector<unsigned char> image;
};

// A kept frame ready for the page.
struct RenderedFrame {
    std::shared_ptr<const KeptFrame> frame;
    std::vector<unsigned char> jpeg;
    Histogram histogram;
    double encodeMs = 0;  // conversion, histogram and JPEG
};

class LiveFrame {
public:
    explicit LiveFrame(int jpegQuality) : quality_(jpegQuality) {}

    // From the acquisition: keeps a copy when a viewer took the last one kept (or none is kept yet).
    void Offer(const HostFrame& frame, int64_t number);
    // A frame newer than `after`, waiting at most `wait` for one; else the newest there is; null
    // before the first frame.
    std::shared_ptr<const RenderedFrame> Newer(int64_t after, std::chrono::milliseconds wait);
    // A frame newer than the one kept, waiting at most `wait` for the acquisition to hand one in
    // (a snapshot while no viewer takes frames); else the one kept.
    std::shared_ptr<const KeptFrame> Fresh(std::chrono::milliseconds wait);
    // The frame rendered last; null before the first.
    std::shared_ptr<const RenderedFrame> LastRendered() const;

private:
    std::shared_ptr<const RenderedFrame> Render(const std::shared_ptr<const KeptFrame>& kept);

    const int quality_;
    mutable std::mutex mutex_;  // guards kept_, wanted_, rendered_
    std::condition_variable arrived_;
    std::shared_ptr<const KeptFrame> kept_;
    bool wanted_ = true;
    std::shared_ptr<const RenderedFrame> rendered_;
    std::mutex renderMutex_;  // one encode at a time: viewers asking for the same frame wait for it
};

}  // namespace zikhost
