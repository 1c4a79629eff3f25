// image_callbacks.cpp - GetImageStatus, GetImageAttributes and GetImage, wired to the channel's steps.
#include "adapter/callback_prologue.h"
#include "adapter/callbacks.h"
#include "channel/image_delivery.h"
#include "host/image_attributes.h"

namespace adapter {

namespace {

// Never writes a text: a channel that cannot be asked answers with its status word alone.
const CallbackSpec kStatusSpec = {"GetImageStatus", nullptr, nullptr};

// The second text takes the label, the 64-bit channel number and the camera count in that order,
// so a changed wording must keep these three conversions.
const CallbackSpec kAttributesSpec = {
    "GetImageAttributes",
    "%s: ERROR. Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available cameras=%d",
};

const CallbackSpec kImageSpec = {
    "GetImage",
    "%s: ERROR. Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available cameras=%d",
};

}  // namespace

uint32_t HOST_CALL GetImageStatus(char* errorText, int64_t channelID, uint32_t* imageStatus) {
    return RunChannelCallback(
        kStatusSpec, errorText, channelID, {{imageStatus, "imageStatus"}},
        [&](const ChannelCall& call) {
            *imageStatus = QueueStatus(call);
            return uint32_t{0};
        },
        [&] {
            *imageStatus = kImageStatusNoChannel;
            return uint32_t{0};
        });
}

uint32_t HOST_CALL GetImageAttributes(char* errorText, int64_t channelID, ImageAttributes* attributes,
                                      uint32_t* imageStatus) {
    return RunChannelCallback(
        kAttributesSpec, errorText, channelID, {{attributes, "attributes"}, {imageStatus, "imageStatus"}},
        [&](const ChannelCall& call) { return DescribeOldestFrame(call, *attributes, *imageStatus); });
}

uint32_t HOST_CALL GetImage(char* errorText, int64_t channelID, void* destination, uint32_t* imageStatus) {
    return RunChannelCallback(
        kImageSpec, errorText, channelID, {{imageStatus, "imageStatus"}},
        [&](const ChannelCall& call) { return DeliverOldestFrame(call, destination, *imageStatus); },
        [&] {
            *imageStatus = kImageStatusFailed;
            return uint32_t{1};
        });
}

}  // namespace adapter
