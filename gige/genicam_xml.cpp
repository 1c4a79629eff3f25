/*
 * Builds, as one string, the XML document that tells a GenICam host which features the camera has
 * and where each one lives in its memory. Small helpers each return the text of one node, and
 * GenicamXml appends their results in order between the opening and closing RegisterDescription
 * tags. A typical feature takes two nodes: one for the host to use, whose pValue names a second,
 * the register node holding the address and access mode. Nodes refer to each other by name alone,
 * so a name must be spelled the same in its category, its feature and its register. Text goes in
 * unescaped, so names must hold no XML special characters.
 */
#include "gige/genicam_xml.h"

#include <cstdio>

#include "gige/pixels.h"
#include "gige/registers.h"

namespace gvcam {

namespace {

// Gives the prefixed form used for addresses and enumeration values, without leading zeros: 0
// becomes 0x0 and 0x01080001 becomes 0x1080001. The longest result, 0x and eight digits, takes 11
// bytes with its terminator, so 16 are enough.
std::string Hex(uint32_t value) {
    char text[16];
    (void)std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Hex digits alone, as a chunk id is written.
std::string HexDigits(uint32_t value) {
    // The padding to eight digits keeps leading zeros, so an id of 0x1A would come out as
    // 0000001A. Unlike Hex there is no 0x prefix.
    char text[16];
    (void)std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// A 32-bit register node at `address`, big-endian as every register of the camera.
std::string IntReg(const std::string& name, uint32_t address, const char* access) {
    // The pPort is fixed to Device, the port node GenicamXml writes last, so this helper serves
    // registers in the camera's memory only. The chunk features, which read from other ports and
    // are 8 bytes long, are written by hand instead.
    return "  <IntReg Name=\"" + name + "\">\n    <Address>" + Hex(address) +
           "</Address>\n    <Length>4</Length>\n    <AccessMode>" + access +
           "</AccessMode>\n    <pPort>Device</pPort>\n    <Sign>Unsigned</Sign>\n"
           "    <Endianess>BigEndian</Endianess>\n  </IntReg>\n";
}

// Takes no access mode: each float register is described as readable and writable, 4 bytes long,
// which makes it a single-precision value in big-endian order.
std::string FloatReg(const std::string& name, uint32_t address) {
    return "  <FloatReg Name=\"" + name + "\">\n    <Address>" + Hex(address) +
           "</Address>\n    <Length>4</Length>\n    <AccessMode>RW</AccessMode>\n"
           "    <pPort>Device</pPort>\n    <Endianess>BigEndian</Endianess>\n  </FloatReg>\n";
}

// Describes part of a 32-bit register, so that several features can share one address. The caller
// passes the finished Bit element, or the LSB and MSB elements, as `bits`, including indentation
// and line ends. With big-endian registers GenICam counts bits from the most significant one: bit
// 0 is 0x80000000 and bit 31 is 0x00000001.
std::string MaskedReg(const std::string& name, uint32_t address, const std::string& bits) {
    return "  <MaskedIntReg Name=\"" + name + "\">\n    <Address>" + Hex(address) +
           "</Address>\n    <Length>4</Length>\n    <AccessMode>RW</AccessMode>\n"
           "    <pPort>Device</pPort>\n" +
           bits + "    <Sign>Unsigned</Sign>\n    <Endianess>BigEndian</Endianess>\n  </MaskedIntReg>\n";
}

// The length is the size in bytes of the field in the camera's memory, not of the text now in it.
// These nodes are used as features directly, with no second node in front of them.
std::string StringReg(const std::string& name, uint32_t address, uint32_t length, const char* access) {
    return "  <StringReg Name=\"" + name + "\">\n    <Address>" + Hex(address) + "</Address>\n    <Length>" +
           std::to_string(length) + "</Length>\n    <AccessMode>" + access +
           "</AccessMode>\n    <pPort>Device</pPort>\n  </StringReg>\n";
}

// Puts a range and a step in front of a register node, which the caller must add itself under
// `register_name`. With `locked` set, the node points at TLParamsLocked, and a host treats the
// feature as not writable while that is nonzero.
std::string Integer(const std::string& name, const std::string& register_name, uint32_t min, uint32_t max, uint32_t inc,
                    bool locked) {
    return "  <Integer Name=\"" + name + "\">\n" + (locked ? "    <pIsLocked>TLParamsLocked</pIsLocked>\n" : "") +
           "    <pValue>" + register_name + "</pValue>\n    <Min>" + std::to_string(min) + "</Min>\n    <Max>" +
           std::to_string(max) + "</Max>\n    <Inc>" + std::to_string(inc) + "</Inc>\n  </Integer>\n";
}

std::string Float(const std::string& name, const std::string& register_name, double min, double max, const char* unit) {
    // Six significant digits are printed, so 10000 stays 10000 while 10000000 becomes 1e+07, which
    // XML readers accept as a double. Two numbers and their tags stay well under 96 bytes.
    char bounds[96];
    (void)std::snprintf(bounds, sizeof bounds, "    <Min>%g</Min>\n    <Max>%g</Max>\n", min, max);
    return "  <Float Name=\"" + name + "\">\n    <pValue>" + register_name + "</pValue>\n" + bounds + "    <Unit>" +
           unit + "</Unit>\n  </Float>\n";
}

// Executing the command makes the host write 1 to the named register, so that register has to be
// described as writable.
std::string CommandNode(const std::string& name, const std::string& register_name) {
    return "  <Command Name=\"" + name + "\">\n    <pValue>" + register_name +
           "</pValue>\n    <CommandValue>1</CommandValue>\n  </Command>\n";
}

// One choice of an enumeration: the name a host shows and the number it writes to the register to
// select it.
struct Entry {
    std::string name;
    uint32_t value;
};

// The entries come as a braced list at the call, which suits choices fixed in the source.
// PixelFormat, whose choices come from a table at run time, is built by hand in GenicamXml.
std::string Enumeration(const std::string& name, const std::string& register_name,
                        const std::initializer_list<Entry>& entries, bool locked) {
    std::string text = "  <Enumeration Name=\"" + name + "\">\n";
    if (locked) {
        text += "    <pIsLocked>TLParamsLocked</pIsLocked>\n";
    }
    for (const Entry& entry : entries) {
        text += "    <EnumEntry Name=\"" + entry.name + "\">\n      <Value>" + Hex(entry.value) +
                "</Value>\n    </EnumEntry>\n";
    }
    return text + "    <pValue>" + register_name + "</pValue>\n  </Enumeration>\n";
}

// Lists features by name only. Each name needs a node of its own somewhere in the document, before
// or after the category, or the reference leads nowhere.
std::string Category(const std::string& name, const std::initializer_list<const char*>& features) {
    std::string text = "  <Category Name=\"" + name + "\" NameSpace=\"Standard\">\n";
    for (const char* feature : features) {
        text += std::string("    <pFeature>") + feature + "</pFeature>\n";
    }
    return text + "  </Category>\n";
}

}  // namespace

// Needs sensor sizes of at least 1, because the offset limits below are the sizes minus one in
// unsigned arithmetic. The limits are written into the text, so a description made for one sensor
// size does not follow a later change of it.
std::string GenicamXml(const XmlLimits& limits) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<RegisterDescription ModelName=\"gvcam\" VendorName=\"Quellin\" StandardNameSpace=\"None\""
        " SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\""
        " MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\""
        " ToolTip=\"Simulated GigE Vision camera\""
        " ProductGuid=\"5B1F6A0C-3E52-4C47-9A1D-6C2E1F0B7A31\""
        " VersionGuid=\"2F4D8E19-7B60-4A3C-8E55-0D9C6B1A4F72\""
        " xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n";
    // Root is where a host starts to walk the feature tree. A new category has to be named here as
    // well as defined below to be reached that way.
    xml += Category("Root", {"DeviceControl", "ImageFormatControl", "AcquisitionControl", "ChunkDataControl",
                             "TransportLayerControl"});
    xml += Category("DeviceControl", {"DeviceVendorName", "DeviceModelName", "DeviceVersion", "DeviceSerialNumber",
                                      "DeviceID", "DeviceUserID"});
    xml += Category("ImageFormatControl", {"SensorWidth", "SensorHeight", "Width", "Height", "OffsetX", "OffsetY",
                                           "PixelFormat", "PayloadSize"});
    xml += Category("AcquisitionControl",
                    {"AcquisitionMode", "AcquisitionStart", "AcquisitionStop", "AcquisitionFrameRate", "ExposureTime",
                     "TriggerSelector", "TriggerMode", "TriggerSource", "TriggerSoftware"});
    xml += Category("ChunkDataControl",
                    {"ChunkModeActive", "ChunkSelector", "ChunkEnable", "ChunkFrameID", "ChunkTimestamp"});
    xml += Category("TransportLayerControl", {"TLParamsLocked", "GevSCPSPacketSize", "GevSCPD", "GevHeartbeatTimeout"});

    xml += StringReg("DeviceVendorName", kManufacturerName, 32, "RO");
    xml += StringReg("DeviceModelName", kModelName, 32, "RO");
    xml += StringReg("DeviceVersion", kDeviceVersion, 32, "RO");
    // The serial number and the device ID read the same 16 bytes, so they always agree. Of the
    // string registers only the user ID is offered for writing.
    xml += StringReg("DeviceSerialNumber", kSerialNumber, 16, "RO");
    xml += StringReg("DeviceID", kSerialNumber, 16, "RO");
    xml += StringReg("DeviceUserID", kUserName, 16, "RW");

    xml += Integer("SensorWidth", "SensorWidthReg", 1, limits.sensor_width, 1, false);
    xml += IntReg("SensorWidthReg", kSensorWidth, "RO");
    xml += Integer("SensorHeight", "SensorHeightReg", 1, limits.sensor_height, 1, false);
    xml += IntReg("SensorHeightReg", kSensorHeight, "RO");
    xml += Integer("Width", "WidthReg", 1, limits.sensor_width, 1, true);
    xml += IntReg("WidthReg", kWidth, "RW");
    xml += Integer("Height", "HeightReg", 1, limits.sensor_height, 1, true);
    xml += IntReg("HeightReg", kHeight, "RW");
    // The last valid offset is one less than the size, as offsets count from 0: a sensor 640
    // pixels wide allows 0 to 639. Width, counted from 1, may reach 640.
    xml += Integer("OffsetX", "OffsetXReg", 0, limits.sensor_width - 1, 1, true);
    xml += IntReg("OffsetXReg", kOffsetX, "RW");
    xml += Integer("OffsetY", "OffsetYReg", 0, limits.sensor_height - 1, 1, true);
    xml += IntReg("OffsetYReg", kOffsetY, "RW");
    xml += "  <Enumeration Name=\"PixelFormat\">\n    <pIsLocked>TLParamsLocked</pIsLocked>\n";
    // Taking the entries from PixelFormats() means a format added to that table is offered here
    // without a change. The value is the format's code, which is also what the host writes to
    // PixelFormatReg.
    for (const PixelFormat& format : PixelFormats()) {
        xml += std::string("    <EnumEntry Name=\"") + format.name + "\">\n      <Value>" + Hex(format.code) +
               "</Value>\n    </EnumEntry>\n";
    }
    xml += "    <pValue>PixelFormatReg</pValue>\n  </Enumeration>\n";
    xml += IntReg("PixelFormatReg", kPixelFormat, "RW");
    // Has no Min, Max or Inc, which Integer would require: the size follows from other settings,
    // and its register is read-only.
    xml += "  <Integer Name=\"PayloadSize\">\n    <pValue>PayloadSizeReg</pValue>\n  </Integer>\n";
    xml += IntReg("PayloadSizeReg", kPayloadSize, "RO");

    xml += Enumeration("AcquisitionMode", "AcquisitionModeReg", {{"Continuous", 0}, {"SingleFrame", 1}}, true);
    xml += IntReg("AcquisitionModeReg", kAcquisitionMode, "RW");
    xml += CommandNode("AcquisitionStart", "AcquisitionStartReg");
    xml += IntReg("AcquisitionStartReg", kAcquisitionStart, "RW");
    xml += CommandNode("AcquisitionStop", "AcquisitionStopReg");
    xml += IntReg("AcquisitionStopReg", kAcquisitionStop, "RW");
    xml += Float("AcquisitionFrameRate", "AcquisitionFrameRateReg", 0.1, 10000.0, "Hz");
    xml += FloatReg("AcquisitionFrameRateReg", kAcquisitionFrameRate);
    xml += Float("ExposureTime", "ExposureTimeReg", 1.0, 10000000.0, "us");
    xml += FloatReg("ExposureTimeReg", kExposureTime);
    // The triggers are not tied to TLParamsLocked, so the description lets a host change them
    // during acquisition, unlike the size, the pixel format and the acquisition mode.
    xml += Enumeration("TriggerSelector", "TriggerSelectorReg", {{"FrameStart", 0}, {"AcquisitionStart", 1}}, false);
    xml += IntReg("TriggerSelectorReg", kTriggerSelector, "RW");
    xml += Enumeration("TriggerMode", "TriggerModeReg", {{"Off", 0}, {"On", 1}}, false);
    xml += IntReg("TriggerModeReg", kTriggerMode, "RW");
    xml += Enumeration("TriggerSource", "TriggerSourceReg", {{"Software", 0}}, false);
    xml += IntReg("TriggerSourceReg", kTriggerSource, "RW");
    xml += CommandNode("TriggerSoftware", "TriggerSoftwareReg");
    xml += IntReg("TriggerSoftwareReg", kTriggerSoftware, "RW");

    // Chunk data: each chunk's features read from the chunk with that id in the block.
    xml +=
        "  <Boolean Name=\"ChunkModeActive\">\n    <pIsLocked>TLParamsLocked</pIsLocked>\n"
        "    <pValue>ChunkModeActiveReg</pValue>\n    <OnValue>1</OnValue>\n    <OffValue>0</OffValue>\n  </Boolean>\n";
    xml += IntReg("ChunkModeActiveReg", kChunkModeActive, "RW");
    // The values 0 and 1 match the two entries the camera keeps in `chunk_enabled_`; a third chunk
    // would need that array to grow too. ChunkEnable is one register for both chunks, so a host
    // sets the selector first.
    xml += Enumeration("ChunkSelector", "ChunkSelectorReg", {{"FrameID", 0}, {"Timestamp", 1}}, false);
    xml += IntReg("ChunkSelectorReg", kChunkSelector, "RW");
    xml +=
        "  <Boolean Name=\"ChunkEnable\">\n    <pIsLocked>TLParamsLocked</pIsLocked>\n"
        "    <pValue>ChunkEnableReg</pValue>\n    <OnValue>1</OnValue>\n    <OffValue>0</OffValue>\n  </Boolean>\n";
    xml += IntReg("ChunkEnableReg", kChunkEnable, "RW");
    xml += "  <Port Name=\"ChunkFrameIDPort\">\n    <ChunkID>" + HexDigits(kChunkIdFrameId) + "</ChunkID>\n  </Port>\n";
    // Address 0 is the start of the chunk's own data, not of the camera's memory, because the port
    // is bound to a chunk id. The 8 bytes are a big-endian 64-bit number found in a received
    // block.
    xml +=
        "  <IntReg Name=\"ChunkFrameID\">\n    <Address>0x0</Address>\n    <Length>8</Length>\n"
        "    <AccessMode>RO</AccessMode>\n    <pPort>ChunkFrameIDPort</pPort>\n    <Sign>Unsigned</Sign>\n"
        "    <Endianess>BigEndian</Endianess>\n  </IntReg>\n";
    xml += "  <Port Name=\"ChunkTimestampPort\">\n    <ChunkID>" + HexDigits(kChunkIdTimestamp) +
           "</ChunkID>\n  </Port>\n";
    xml +=
        "  <IntReg Name=\"ChunkTimestamp\">\n    <Address>0x0</Address>\n    <Length>8</Length>\n"
        "    <AccessMode>RO</AccessMode>\n    <pPort>ChunkTimestampPort</pPort>\n    <Sign>Unsigned</Sign>\n"
        "    <Endianess>BigEndian</Endianess>\n  </IntReg>\n";

    // Not locked itself: a lock that applied to this node would keep the host from ever writing it
    // back to 0.
    xml += Integer("TLParamsLocked", "TLParamsLockedReg", 0, 1, 1, false);
    xml += IntReg("TLParamsLockedReg", kTlParamsLocked, "RW");
    // The step of 4 counts from the minimum, so with a minimum of 576 the valid sizes are 576,
    // 580, 584 and so on.
    xml +=
        "  <Integer Name=\"GevSCPSPacketSize\">\n    <pIsLocked>TLParamsLocked</pIsLocked>\n"
        "    <pValue>GevSCPSPacketSizeReg</pValue>\n    <Min>" +
        std::to_string(limits.packet_size_min) + "</Min>\n    <Max>" + std::to_string(limits.packet_size_max) +
        "</Max>\n    <Inc>4</Inc>\n  </Integer>\n";
    // The packet size fills bits 16 to 31, the low half of the word, and the test packet command
    // below uses bit 0, the top bit of the same word. The masks let a host change one and keep the
    // other: a size of 1500 is 0x000005DC, and firing a test packet with it is 0x800005DC.
    xml += MaskedReg("GevSCPSPacketSizeReg", kStreamPacketSize, "    <LSB>31</LSB>\n    <MSB>16</MSB>\n");
    xml += CommandNode("GevSCPSFireTestPacket", "GevSCPSFireTestPacketReg");
    xml += MaskedReg("GevSCPSFireTestPacketReg", kStreamPacketSize, "    <Bit>0</Bit>\n");
    xml += Integer("GevSCPD", "GevSCPDReg", 0, 1000000, 1, false);
    xml += IntReg("GevSCPDReg", kStreamPacketDelay, "RW");
    xml += Integer("GevHeartbeatTimeout", "GevHeartbeatTimeoutReg", 500, 600000, 1, false);
    xml += IntReg("GevHeartbeatTimeoutReg", kHeartbeatTimeout, "RW");

    // The port that the register nodes above name in pPort. It can stand last since references are
    // resolved by name once the whole document is read.
    xml += "  <Port Name=\"Device\" NameSpace=\"Standard\"/>\n</RegisterDescription>\n";
    return xml;
}

}  // namespace gvcam
