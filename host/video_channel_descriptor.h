// video_channel_descriptor.h - the host's per-channel record and the callback signatures it carries.
//
// The host is built separately: every byte offset below is part of its interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/abi.h"

// PLATFORM_CALL is __stdcall on Windows and empty elsewhere. A callback whose address goes into
// the record needs the same macro to match the typedefs below.
#define HOST_CALL PLATFORM_CALL

struct CommonParams;     // the host's exposure, trigger and region-of-interest record
struct ImageAttributes;  // the host's description of the next image

extern "C" {
typedef uint32_t(HOST_CALL* SetupCommonParams_t)(char* errorText, int64_t channelID, CommonParams* params);
// imageStatus is a second result beside the return value: here and in the next two callbacks it
// takes one of the kImageStatus words, such as 0x1000 for no frame yet.
typedef uint32_t(HOST_CALL* GetImageAttributes_t)(char* errorText, int64_t channelID, ImageAttributes* attributes,
                                                  uint32_t* imageStatus);
typedef uint32_t(HOST_CALL* GetImageStatus_t)(char* errorText, int64_t channelID, uint32_t* imageStatus);
// No size travels with destination: the host's buffer must already have room for the whole image,
// as the callback has nothing to check it against.
typedef uint32_t(HOST_CALL* GetImage_t)(char* errorText, int64_t channelID, void* destination, uint32_t* imageStatus);
typedef uint32_t(HOST_CALL* StartAcquisition_t)(char* errorText, int64_t channelID);
typedef uint32_t(HOST_CALL* StopAcquisition_t)(char* errorText, int64_t channelID);
typedef uint32_t(HOST_CALL* ExecuteCommand_t)(char* errorText, int64_t channelID, const char* addr);
// Feature values cross as text, both here and in WriteValue; no length is passed, so kHostTextSize
// is the limit for what is written to value.
typedef uint32_t(HOST_CALL* ReadValue_t)(char* errorText, int64_t channelID, const char* addr, char* value);
typedef uint32_t(HOST_CALL* WriteValue_t)(char* errorText, int64_t channelID, const char* addr, const char* val);
typedef uint32_t(HOST_CALL* GetFeatureName_t)(char* errorText, int64_t channelID, int32_t index, char* featureName);
typedef uint32_t(HOST_CALL* GetFeatureType_t)(char* errorText, int64_t channelID, const char* addr, uint32_t* type);
typedef uint32_t(HOST_CALL* GetValidEnum_t)(char* errorText, int64_t channelID, const char* addr, int32_t index,
                                            char* entry);
typedef uint32_t(HOST_CALL* GetFeatureAttr_t)(char* errorText, int64_t channelID, const char* addr, uint32_t selector,
                                              char* answer);
typedef uint32_t(HOST_CALL* ReleaseVideoChannel_t)(char* errorText, int64_t channelID);

// The channel number is 32 bits wide here but 64 bits in the record and in the callbacks. Writing
// "struct" declares the record's name, as its definition comes only further down.
typedef int32_t(HOST_CALL* GetVideoChannel_t)(char* errorText, int32_t channelID,
                                              struct VideoChannelDescriptor* descriptor);
}

// Every text buffer a host hands in (errorText, values, names, answers), terminator included.
constexpr size_t kHostTextSize = 256;
// Extended slots are filled only for hosts whose layout level is above this.
constexpr int32_t kBaseLayoutLevel = 608;

// Packed to 4 so that the record is exactly as long as the host's (684 bytes, no tail padding).
#pragma pack(push, 4)
struct VideoChannelDescriptor {
    int32_t layoutLevel;
    // Packing to 4 leaves no gap after layoutLevel, so this field is what puts channelID at 8
    // instead of 4.
    int32_t unused4;
    int64_t channelID;
    // Nine pointers of 8 bytes fill 16 to 88. StartAcquisition and StopAcquisition have the same
    // signature, so the compiler would accept either one in the other's slot.
    SetupCommonParams_t SetupCommonParams;
    GetImageAttributes_t GetImageAttributes;
    GetImageStatus_t GetImageStatus;
    GetImage_t GetImage;
    StartAcquisition_t StartAcquisition;
    StopAcquisition_t StopAcquisition;
    ExecuteCommand_t ExecuteCommand;
    ReadValue_t ReadValue;
    WriteValue_t WriteValue;
    // A change of kHostTextSize would shift every later field: 88 + 256 = 344, and 344 + 256 =
    // 600.
    char displayName[kHostTextSize];
    char serialNumber[kHostTextSize];
    double exposureTime;
    // Begins where exposureTime ends, 600 + 8 = 608, the same number as kBaseLayoutLevel, and
    // keeps width at 624.
    unsigned char unused608[16];
    int32_t width;
    int32_t height;
    double exposureTimeMin;
    GetFeatureName_t GetFeatureName;
    GetFeatureType_t GetFeatureType;
    GetValidEnum_t GetValidEnum;
    GetFeatureAttr_t GetFeatureAttr;
    ReleaseVideoChannel_t ReleaseVideoChannel;
    // Ends the record at 680 + 4 = 684; default packing would round the size up to 688 for the
    // 8-byte fields.
    int32_t status;
};
#pragma pack(pop)

// Holds only with 8-byte pointers: with 4-byte ones the 14 callback slots would take 56 bytes less
// and the build would stop here.
static_assert(sizeof(VideoChannelDescriptor) == 684, "the host's record is 684 bytes");
static_assert(offsetof(VideoChannelDescriptor, layoutLevel) == 0, "");
static_assert(offsetof(VideoChannelDescriptor, channelID) == 8, "");
static_assert(offsetof(VideoChannelDescriptor, SetupCommonParams) == 16, "");
static_assert(offsetof(VideoChannelDescriptor, GetImageAttributes) == 24, "");
static_assert(offsetof(VideoChannelDescriptor, GetImageStatus) == 32, "");
static_assert(offsetof(VideoChannelDescriptor, GetImage) == 40, "");
static_assert(offsetof(VideoChannelDescriptor, StartAcquisition) == 48, "");
static_assert(offsetof(VideoChannelDescriptor, StopAcquisition) == 56, "");
static_assert(offsetof(VideoChannelDescriptor, ExecuteCommand) == 64, "");
static_assert(offsetof(VideoChannelDescriptor, ReadValue) == 72, "");
static_assert(offsetof(VideoChannelDescriptor, WriteValue) == 80, "");
static_assert(offsetof(VideoChannelDescriptor, displayName) == 88, "");
static_assert(offsetof(VideoChannelDescriptor, serialNumber) == 344, "");
static_assert(offsetof(VideoChannelDescriptor, exposureTime) == 600, "");
// Swapping width and height would leave the total at 684, so it takes the offset checks, not the
// size check, to notice it.
static_assert(offsetof(VideoChannelDescriptor, width) == 624, "");
static_assert(offsetof(VideoChannelDescriptor, height) == 628, "");
static_assert(offsetof(VideoChannelDescriptor, exposureTimeMin) == 632, "");
static_assert(offsetof(VideoChannelDescriptor, GetFeatureName) == 640, "");
static_assert(offsetof(VideoChannelDescriptor, GetFeatureType) == 648, "");
static_assert(offsetof(VideoChannelDescriptor, GetValidEnum) == 656, "");
static_assert(offsetof(VideoChannelDescriptor, GetFeatureAttr) == 664, "");
static_assert(offsetof(VideoChannelDescriptor, ReleaseVideoChannel) == 672, "");
static_assert(offsetof(VideoChannelDescriptor, status) == 680, "");
