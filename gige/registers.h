// The GigE Vision constants the camera speaks: GVCP commands and statuses, the bootstrap
// registers, GVSP formats, and where this camera keeps its own features and its XML.
#pragma once

#include <cstdint>

namespace gvcam {

constexpr uint16_t kGvcpPort = 3956;
constexpr uint8_t kGvcpKey = 0x42;
constexpr uint8_t kFlagAckRequired = 0x01;
constexpr uint8_t kFlagExtendedIds = 0x10;

enum GvcpCommand : uint16_t {
    kDiscoveryCmd = 0x0002,
    kPacketResendCmd = 0x0040,
    kReadRegCmd = 0x0080,
    kWriteRegCmd = 0x0082,
    kReadMemCmd = 0x0084,
    kWriteMemCmd = 0x0086,
};

// GVCP statuses, also the status of GVSP packets.
constexpr uint16_t kSuccess = 0x0000;
constexpr uint16_t kPacketResent = 0x0100;
constexpr uint16_t kNotImplemented = 0x8001;
constexpr uint16_t kInvalidParameter = 0x8002;
constexpr uint16_t kInvalidAddress = 0x8003;
constexpr uint16_t kWriteProtect = 0x8004;
constexpr uint16_t kBadAlignment = 0x8005;
constexpr uint16_t kAccessDenied = 0x8006;
constexpr uint16_t kPacketUnavailable = 0x800C;
constexpr uint16_t kPacketRemovedFromMemory = 0x8012;

// Bootstrap registers.
enum Bootstrap : uint32_t {
    kVersion = 0x0000,
    kDeviceMode = 0x0004,
    kMacHigh = 0x0008,
    kMacLow = 0x000C,
    kSupportedIpConfig = 0x0010,
    kCurrentIpConfig = 0x0014,
    kCurrentIp = 0x0024,
    kSubnetMask = 0x0034,
    kGateway = 0x0044,
    kManufacturerName = 0x0048,
    kModelName = 0x0068,
    kDeviceVersion = 0x0088,
    kManufacturerInfo = 0x00A8,
    kSerialNumber = 0x00D8,
    kUserName = 0x00E8,
    kDiscoveryBlockSize = 0x00F8,
    kFirstUrl = 0x0200,
    kSecondUrl = 0x0400,
    kInterfaceCount = 0x0600,
    kLinkSpeed = 0x0670,
    kMessageChannelCount = 0x0900,
    kStreamChannelCount = 0x0904,
    kStreamChannelCapability = 0x092C,
    kGvcpCapability = 0x0934,
    kHeartbeatTimeout = 0x0938,
    kTickFrequencyHigh = 0x093C,
    kTickFrequencyLow = 0x0940,
    kTimestampControl = 0x0944,
    kTimestampValueHigh = 0x0948,
    kTimestampValueLow = 0x094C,
    kGvcpConfiguration = 0x0954,
    kGvspConfiguration = 0x0960,
    kControlPrivilege = 0x0A00,
    kStreamPort = 0x0D00,
    kStreamPacketSize = 0x0D04,
    kStreamPacketDelay = 0x0D08,
    kStreamDestination = 0x0D18,
    kStreamSourcePort = 0x0D1C,
    kStreamCapability = 0x0D20,
    kStreamConfiguration = 0x0D24,
    kBootstrapEnd = 0x1000,
};

constexpr uint32_t kCapabilityUserName = 0x80000000u;
constexpr uint32_t kCapabilitySerial = 0x40000000u;
constexpr uint32_t kCapabilityHeartbeatDisable = 0x20000000u;
constexpr uint32_t kCapabilityPacketResend = 0x04u;
constexpr uint32_t kCapabilityWriteMem = 0x02u;

constexpr uint32_t kPrivilegeExclusive = 0x1;
constexpr uint32_t kPrivilegeControl = 0x2;
constexpr uint32_t kPacketSizeFireTest = 0x80000000u;
constexpr uint32_t kPacketSizeDoNotFragment = 0x40000000u;
constexpr uint32_t kGvspExtendedIds = 0x40000000u;
constexpr uint32_t kHeartbeatDisabled = 0x1;

// The camera's own features, one 32-bit register each.
enum Feature : uint32_t {
    kFeatureBase = 0x00010000,
    kWidth = kFeatureBase + 0x00,
    kHeight = kFeatureBase + 0x04,
    kOffsetX = kFeatureBase + 0x08,
    kOffsetY = kFeatureBase + 0x0C,
    kPixelFormat = kFeatureBase + 0x10,
    kPayloadSize = kFeatureBase + 0x14,
    kAcquisitionMode = kFeatureBase + 0x18,
    kAcquisitionStart = kFeatureBase + 0x1C,
    kAcquisitionStop = kFeatureBase + 0x20,
    kTriggerMode = kFeatureBase + 0x24,
    kTriggerSoftware = kFeatureBase + 0x28,
    kAcquisitionFrameRate = kFeatureBase + 0x2C,  // IEEE float
    kExposureTime = kFeatureBase + 0x30,          // IEEE float, microseconds
    kTlParamsLocked = kFeatureBase + 0x34,
    kSensorWidth = kFeatureBase + 0x38,
    kSensorHeight = kFeatureBase + 0x3C,
    kTriggerSource = kFeatureBase + 0x40,
    kTriggerSelector = kFeatureBase + 0x44,
    kChunkModeActive = kFeatureBase + 0x48,
    kChunkSelector = kFeatureBase + 0x4C,
    kChunkEnable = kFeatureBase + 0x50,  // of the selected chunk
    kFeatureEnd = kFeatureBase + 0x54,
};

// Read only, outside the features the XML describes: the frames the camera has made since it
// started (the block ids it used), so that a host's count of complete, incomplete and lost frames
// can be held against the camera's own.
constexpr uint32_t kFramesMade = 0x00020000;

constexpr uint32_t kSelectorAcquisitionStart = 1;  // TriggerSelector's entries: FrameStart 0

constexpr uint32_t kXmlAddress = 0x00100000;

// GVSP.
constexpr uint8_t kFormatLeader = 1;
constexpr uint8_t kFormatTrailer = 2;
constexpr uint8_t kFormatPayload = 3;
constexpr uint16_t kPayloadImage = 0x0001;
constexpr uint16_t kPayloadImageWithChunks = 0x4001;

// Chunk data: the image, then each enabled chunk, each followed by its tag (id, length).
constexpr uint32_t kChunkIdImage = 0xA0000000u;
constexpr uint32_t kChunkIdFrameId = 0xA0000001u;    // ChunkSelector 0: the block id, 8 bytes
constexpr uint32_t kChunkIdTimestamp = 0xA0000002u;  // ChunkSelector 1: the time stamp, 8 bytes
constexpr uint32_t kChunks = 2;
constexpr uint32_t kStandardOverhead = 20 + 8 + 8;  // IP, UDP, GVSP header
constexpr uint32_t kExtendedOverhead = 20 + 8 + 20;

}  // namespace gvcam
