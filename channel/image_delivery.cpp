// image_delivery.cpp - image status, attributes and the image itself.
#include "channel/image_delivery.h"

#include <algorithm>
#include <cstring>

#include "channel/host_image_type.h"
#include "channel/plane_split.h"
#include "diag/adapter_log.h"
#include "diag/error_text.h"
#include "sdk/kvx_pixel_format.h"
#include "sdk/pixel_format_name.h"
#include "sdk/status_name.h"

namespace adapter {

namespace {

// The bytes the frame's image takes, from its own size and format.
uint64_t ImageBytes(const KvxFrame_t& frame) {
    const uint64_t bits = uint64_t{frame.width} * frame.height * KvxPixelFormatBits(frame.pixelFormat);
    return (bits + 7) / 8;
}

// The image only: a payload that also carries chunk data after it is not the host's business,
// and the host's buffer is sized for the image.
void CopyMonoFrame(const KvxFrame_t& frame, void* destination) {
    const uint64_t bytes = std::min<uint64_t>(ImageBytes(frame), frame.bufferSize);
    if (bytes > 0) std::memcpy(destination, frame.buffer, static_cast<size_t>(bytes));
}

// The host sized its buffer from this frame's attributes: 3 x width x height bytes. The
// conversion target was set up from the camera's format at the last preparation, which the host
// may have changed since; a frame that does not match it exactly, or whose image is larger than
// its buffer, is not converted.
bool FrameFitsConversion(const ChannelCall& call, const KvxFrame_t& frame) {
    const uint64_t pixels = uint64_t{frame.width} * frame.height;
    const ConvertedImage& target = call.entry.convertedImage;
    if (target.HasBuffer() && pixels == target.PixelCount() && ImageBytes(frame) <= frame.bufferSize) return true;
    AdapterLog(__LINE__,
               "%s: ERROR. A frame of %u x %u pixels in %u bytes does not fit the conversion target of %u x %u "
               "pixels. channelID=%lld.\n",
               call.label, frame.width, frame.height, frame.bufferSize, target.Image().info.width,
               target.Image().info.height, call.PrintedChannel());
    return false;
}

bool ConvertToPlanes(const ChannelCall& call, const KvxFrame_t& frame, void* destination) {
    if (!FrameFitsConversion(call, frame)) return false;
    KvxImage source = {};
    source.size = kKvxImageSize;
    source.data = frame.buffer;
    KvxError_t status =
        call.transform.KvxSetImageInfoFromPixelFormat(frame.pixelFormat, frame.width, frame.height, &source);
    if (status != KvxErrorSuccess) {
        AdapterLog(__LINE__, "%s: ERROR. KvxSetImageInfoFromPixelFormat failed. Reason=%s (%d)\n", call.label,
                   StatusName(status), status);
        return false;
    }
    // The library reads the rows as it described them: a packed format whose rows it pads to a
    // whole byte needs more than the camera's unpadded frame holds, and is not read past its end.
    const uint64_t described = uint64_t{source.info.rowStride} * source.info.height;
    if (described > frame.bufferSize) {
        AdapterLog(__LINE__,
                   "%s: ERROR. The transform library would read %llu bytes of a frame of %u bytes (%s, %u x %u). "
                   "channelID=%lld.\n",
                   call.label, static_cast<unsigned long long>(described), frame.bufferSize,
                   PixelFormatName(frame.pixelFormat), frame.width, frame.height, call.PrintedChannel());
        return false;
    }
    ConvertedImage& target = call.entry.convertedImage;
    status = call.transform.KvxImageTransform(&source, target.Record(), nullptr, 0u);
    if (status != KvxErrorSuccess) {
        AdapterLog(__LINE__, "%s: ERROR. KvxImageTransform failed. Reason=%s (%d)\n", call.label, StatusName(status),
                   status);
        return false;
    }
    SplitRgbPlanes(static_cast<const uint8_t*>(target.Image().data), static_cast<size_t>(target.PixelCount()),
                   static_cast<uint8_t*>(destination));
    return true;
}

// The frame goes back to the SDK for the next image; if it cannot, it is out of circulation until
// the next preparation.
void GiveFrameBack(const ChannelCall& call, KvxFrame_t* frame) {
    const KvxError_t status =
        call.sdk.KvxCaptureFrameQueue(call.entry.cameraHandle, frame, call.frames.FrameCallback());
    if (status == KvxErrorSuccess) return;
    char text[kHostTextSize];
    FormatErrorText(text, sizeof text, "%s: ERROR while re-queuing frame. channelID=%lld. Reason=%s (%d)", call.label,
                    call.PrintedChannel(), StatusName(status), status);
    if (call.errorText) FormatErrorText(call.errorText, kHostTextSize, "%s", text);
    AdapterLog(__LINE__, "%s, (%d)\n", text, status);
}

}  // namespace

uint32_t QueueStatus(const ChannelCall& call) {
    return call.frames.Waiting(call.entry) == 0 ? kImageStatusEmpty : kImageStatusReady;
}

uint32_t DescribeOldestFrame(const ChannelCall& call, ImageAttributes& attributes, uint32_t& imageStatus) {
    const KvxFrame_t* frame = call.frames.Oldest(call.entry);
    if (!frame) {
        imageStatus = kImageStatusEmpty;
        return 0;
    }
    attributes.width = frame->width;
    attributes.height = frame->height;
    attributes.rectX = 0;
    attributes.rectY = 0;
    attributes.rectWidth = frame->width;
    attributes.rectHeight = frame->height;
    attributes.offsetX = frame->offsetX;
    attributes.offsetY = frame->offsetY;
    AdapterLog(__LINE__, "%s: INFO offsetX=%d, offsetY=%d, width=%d, height=%d\n", call.label, frame->offsetX,
               frame->offsetY, frame->width, frame->height);
    attributes.imageType = HostImageType(frame->pixelFormat);
    attributes.lineLength = attributes.width;
    if (attributes.layoutLevel > kTimestampLayoutLevel) attributes.timestamp = frame->timestamp;
    imageStatus = kImageStatusReady;
    return 0;
}

uint32_t DeliverOldestFrame(const ChannelCall& call, void* destination, uint32_t& imageStatus) {
    if (!destination) {
        ReportFailure(call.errorText, "%s: ERROR. Invalid destination pointer. channelID=%lld.", call.label,
                      call.PrintedChannel());
        imageStatus = kImageStatusFailed;
        return 1;
    }
    KvxFrame_t* frame = call.frames.Oldest(call.entry);
    if (!frame) {
        AdapterLog(__LINE__, "%s: ERRIR, FIFO empty, pending.", call.label);
        imageStatus = kImageStatusEmpty;
        return 0;
    }
    // Copy or conversion is the frame's own format, as its attributes told the host: the
    // channel's conversion target follows the camera's current format, which may have changed
    // while the frame waited.
    bool delivered = true;
    if (IsMonoFormat(frame->pixelFormat))
        CopyMonoFrame(*frame, destination);
    else
        delivered = ConvertToPlanes(call, *frame, destination);
    // A frame that could not be converted leaves the queue as well: it would fail again.
    call.frames.RemoveOldest(call.entry);
    imageStatus = kImageStatusReady;
    uint32_t result = 0;
    if (!delivered) {
        ReportFailure(call.errorText, "%s: ERROR. Image conversion failed. channelID=%lld.", call.label,
                      call.PrintedChannel());
        imageStatus = kImageStatusFailed;
        result = 1;
    }
    GiveFrameBack(call, frame);
    return result;
}

}  // namespace adapter
