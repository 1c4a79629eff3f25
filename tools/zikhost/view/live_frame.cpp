// live_frame.cpp - the newest frame, kept and encoded on demand.
#include "tools/zikhost/view/live_frame.h"

#include "tools/zikhost/view/jpeg_encoder.h"

namespace zikhost {

// Passes the newest frame from the acquisition to the viewers without making the acquisition wait
// for an encode. Offer copies a frame only while wanted_ is set, and clears it; Newer waits for a
// kept frame and has Render encode it, which sets wanted_ again. Fresh sets the flag itself and
// skips the encoding. Frames are shared as pointers to const, so a viewer may go on using one
// after a newer frame replaces it.
void LiveFrame::Offer(const HostFrame& frame, int64_t number) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!wanted_) return;
        wanted_ = false;
    }
    // Copied outside the lock: viewers keep being answered meanwhile.
    auto kept = std::make_shared<KeptFrame>();
    kept->number = number;
    kept->attributes = frame.attributes;
    kept->image.assign(frame.buffer.begin(), frame.buffer.begin() + static_cast<std::ptrdiff_t>(frame.bytes));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        kept_ = std::move(kept);
    }
    arrived_.notify_all();
}

std::shared_ptr<const RenderedFrame> LiveFrame::Newer(int64_t after, std::chrono::milliseconds wait) {
    std::shared_ptr<const KeptFrame> kept;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // With frame 5 kept and after = 5 this waits for a later one; when the time runs out,
        // frame 5 is returned again.
        arrived_.wait_for(lock, wait, [&] { return kept_ && kept_->number > after; });
        if (!kept_) return nullptr;
        kept = kept_;
    }
    return Render(kept);
}

std::shared_ptr<const RenderedFrame> LiveFrame::Render(const std::shared_ptr<const KeptFrame>& kept) {
    // Taken before mutex_, which is free during the encode so that Offer is not held up.
    std::lock_guard<std::mutex> rendering(renderMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (rendered_ && rendered_->frame == kept) return rendered_;
    }
    const auto began = std::chrono::steady_clock::now();
    auto rendered = std::make_shared<RenderedFrame>();
    rendered->frame = kept;
    const ImageAttributes& a = kept->attributes;
    const PngPixels display = ToDisplayPixels(ToPngPixels(a.imageType, a.width, a.height, kept->image.data()));
    rendered->histogram = HistogramOf(display);
    rendered->jpeg = EncodeJpeg(display, quality_);
    rendered->encodeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    std::lock_guard<std::mutex> lock(mutex_);
    rendered_ = rendered;
    wanted_ = true;  // the next frame the camera delivers is kept for the next request
    return rendered;
}

std::shared_ptr<const KeptFrame> LiveFrame::Fresh(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    const int64_t had = kept_ ? kept_->number : 0;
    // Without this, Offer would pass over every frame while nobody renders, and the wait would run
    // out.
    wanted_ = true;
    arrived_.wait_for(lock, wait, [&] { return kept_ && kept_->number > had; });
    return kept_;
}

std::shared_ptr<const RenderedFrame> LiveFrame::LastRendered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rendered_;
}

}  // namespace zikhost
