// sim_demo_config.cpp - the cameras a fresh installation shows when no configuration is given.
//
// Two cameras a newcomer recognises: a 5-megapixel mono GigE camera at 30 frames a second and a
// 2.3-megapixel colour USB3 camera at 60, with the features, ranges and increments such cameras
// have. They differ where makers differ, so that the adapter's vendor paths run by default:
// packet size negotiation on the GigE stream, the older exposure feature name ("ExposureTimeAbs")
// and a frame rate switch on the colour camera. Enumeration entry values are the pixel format
// codes a frame carries; the payload size follows the format (no "PayloadSize" feature). Both lock
// the features that define the payload while they stream ("TLParamsLocked") and keep what a host
// writes to them across processes until "DeviceReset" ("keepSettings").
#include "sim/frame/sim_config.h"

namespace kvxsim {

// Holds the whole default setup as one constant JSON text: a few settings for the simulated SDK as
// a whole, then one object per camera with its identity, stream settings and feature list. Nothing
// here parses or checks it, so a slip in the JSON compiles and shows only when the text is read.
// Each feature entry carries its own type, start value, limits and access, and a feature with a
// "selector" names another feature of the same camera, as the trigger features do with
// "TriggerSelector". Several facts stand in two places and have to be changed together, for
// example "serial" and "DeviceSerialNumber".
const char* const kDemoConfiguration =
    R"json({
  "sdkVersion": [1, 5, 0],
  "imageTransformVersion": "2.1.0.7",
  "startupStatus": 0,
  "keepSettings": true,
  "cameras": [
    {
      "id": "DEV_000F315C0001",
      "name": "Quellin QG-505M",
      "model": "QG-505M",
      "serial": "50-0001",
      "interface": "GigE",
      "interfaceId": "GigE-eth0",
      "tlVendor": "TL by Quellin Imaging GmbH (GigE Vision)",
      "streams": "gige",
      "packetSize": 8228,
      "maxFrameRate": 35,
      "readoutTime": 23000,
      "features": [
        {"name": "DeviceVendorName", "type": "String", "value": "Quellin Imaging GmbH", "access": "RO", "category": "/DeviceControl"},
        {"name": "DeviceModelName", "type": "String", "value": "QG-505M", "access": "RO", "category": "/DeviceControl"},
        {"name": "DeviceSerialNumber", "type": "String", "value": "50-0001", "access": "RO", "category": "/DeviceControl"},
        {"name": "DeviceFirmwareVersion", "type": "String", "value": "3.4.1", "access": "RO", "category": "/DeviceControl"},
        {"name": "DeviceUserID", "type": "String", "value": "", "maxLength": 16, "category": "/DeviceControl", "description": "A name the user gives the camera"},
        {"name": "DeviceTemperature", "type": "Float", "value": 41.5, "min": -40, "max": 125, "access": "RO", "unit": "C", "category": "/DeviceControl"},
        {"name": "SensorWidth", "type": "Int", "value": 2448, "min": 2448, "max": 2448, "access": "RO", "category": "/ImageFormatControl"},
        {"name": "SensorHeight", "type": "Int", "value": 2048, "min": 2048, "max": 2048, "access": "RO", "category": "/ImageFormatControl"},
        {"name": "WidthMax", "type": "Int", "value": 2448, "min": 2448, "max": 2448, "access": "RO", "category": "/ImageFormatControl"},
        {"name": "HeightMax", "type": "Int", "value": 2048, "min": 2048, "max": 2048, "access": "RO", "category": "/ImageFormatControl"},
        {"name": "Width", "type": "Int", "value": 2448, "min": 16, "max": 2448, "increment": 16, "category": "/ImageFormatControl", "description": "Image width"},
        {"name": "Height", "type": "Int", "value": 2048, "min": 2, "max": 2048, "increment": 2, "category": "/ImageFormatControl", "description": "Image height"},
        {"name": "OffsetX", "type": "Int", "value": 0, "min": 0, "max": 2432, "increment": 16, "category": "/ImageFormatControl"},
        {"name": "OffsetY", "type": "Int", "value": 0, "min": 0, "max": 2046, "increment": 2, "category": "/ImageFormatControl"},
        {"name": "PixelFormat", "type": "Enum", "value": "Mono8", "category": "/ImageFormatControl",
         "entries": [{"name": "Mono8", "value": 17301505}, {"name": "Mono10", "value": 17825795}, {"name": "Mono12", "value": 17825797},
                     {"name": "Mono10p", "value": 17432646}, {"name": "Mono12p", "value": 17563719}]},
        {"name": "ExposureTime", "type": "Float", "value": 5000, "min": 32, "max": 1000000, "unit": "us", "category": "/AcquisitionControl", "description": "Exposure time in microseconds"},
        {"name": "ExposureMode", "type": "Enum", "value": "Timed", "entries": ["Timed", "TriggerWidth"], "category": "/AcquisitionControl"},
        {"name": "ExposureAuto", "type": "Enum", "value": "Off", "entries": ["Off", "Once", "Continuous"], "category": "/AcquisitionControl"},
        {"name": "Gain", "type": "Float", "value": 0, "min": 0, "max": 24, "increment": 0.1, "unit": "dB", "category": "/AnalogControl"},
        {"name": "BlackLevel", "type": "Float", "value": 0, "min": 0, "max": 31.9, "category": "/AnalogControl"},
        {"name": "ReverseX", "type": "Bool", "value": false, "category": "/ImageFormatControl"},
        {"name": "AcquisitionMode", "type": "Enum", "value": "Continuous", "entries": ["Continuous", "SingleFrame", "MultiFrame"], "category": "/AcquisitionControl"},
        {"name": "AcquisitionFrameRate", "type": "Float", "value": 30, "min": 0.1, "max": 35, "unit": "Hz", "category": "/AcquisitionControl", "description": "Frames a second in free run"},
        {"name": "ResultingFrameRate", "type": "Float", "value": 30, "min": 0, "max": 35, "access": "RO", "unit": "Hz", "category": "/AcquisitionControl", "description": "Frames a second the camera makes with its exposure and frame rate"},
        {"name": "AcquisitionStart", "type": "Command", "category": "/AcquisitionControl"},
        {"name": "AcquisitionStop", "type": "Command", "category": "/AcquisitionControl"},
        {"name": "TriggerSelector", "type": "Enum", "value": "FrameStart", "entries": ["FrameStart", "AcquisitionStart"], "category": "/AcquisitionControl"},
        {"name": "TriggerMode", "type": "Enum", "selector": "TriggerSelector", "value": "Off", "entries": ["Off", "On"], "category": "/AcquisitionControl"},
        {"name": "TriggerSource", "type": "Enum", "selector": "TriggerSelector", "value": "Software", "category": "/AcquisitionControl",
         "entries": ["Software", "Line0", "Line1", {"name": "Line2", "available": false}]},
        {"name": "TriggerActivation", "type": "Enum", "selector": "TriggerSelector", "value": "RisingEdge", "entries": ["RisingEdge", "FallingEdge", "AnyEdge"], "category": "/AcquisitionControl"},
        {"name": "TriggerSoftware", "type": "Command", "category": "/AcquisitionControl"},
        {"name": "DeviceReset", "type": "Command", "category": "/DeviceControl", "description": "Back to the camera's configured settings: it forgets what was written to it"},
        {"name": "TLParamsLocked", "type": "Int", "value": 0, "min": 0, "max": 1, "access": "RO", "category": "/TransportLayerControl", "description": "1 while the camera streams: the features that define the payload refuse writes"}
      ]
    },)json"
    R"json(
    {
      "id": "DEV_1AB22C0D0042",
      "name": "Arvendi AV-2300C",
      "model": "AV-2300C",
      "serial": "AV23-00042",
      "interface": "USB",
      "interfaceId": "USB3-0",
      "tlVendor": "Arvendi Vision USB3 Transport",
      "streams": "plain",
      "maxFrameRate": 165,
      "readoutTime": 5800,
      "features": [
        {"name": "DeviceVendorName", "type": "String", "value": "Arvendi Vision", "access": "RO", "category": "/DeviceControl"},
        {"name": "DeviceModelName", "type": "String", "value": "AV-2300C", "access": "RO", "category": "/DeviceControl"},
        {"name": "DeviceSerialNumber", "type": "String", "value": "AV23-00042", "access": "RO", "category": "/DeviceControl"},
        {"name": "DeviceTemperature", "type": "Float", "value": 38.25, "min": -40, "max": 125, "access": "RO", "unit": "C", "category": "/DeviceControl"},
        {"name": "WidthMax", "type": "Int", "value": 1920, "min": 1920, "max": 1920, "access": "RO", "category": "/ImageFormatControl"},
        {"name": "HeightMax", "type": "Int", "value": 1200, "min": 1200, "max": 1200, "access": "RO", "category": "/ImageFormatControl"},
        {"name": "Width", "type": "Int", "value": 1920, "min": 32, "max": 1920, "increment": 16, "category": "/ImageFormatControl"},
        {"name": "Height", "type": "Int", "value": 1200, "min": 2, "max": 1200, "increment": 2, "category": "/ImageFormatControl"},
        {"name": "OffsetX", "type": "Int", "value": 0, "min": 0, "max": 1888, "increment": 16, "category": "/ImageFormatControl"},
        {"name": "OffsetY", "type": "Int", "value": 0, "min": 0, "max": 1198, "increment": 2, "category": "/ImageFormatControl"},
        {"name": "PixelFormat", "type": "Enum", "value": "BayerRG8", "category": "/ImageFormatControl",
         "entries": [{"name": "BayerRG8", "value": 17301513}, {"name": "BayerRG12", "value": 17825809}, {"name": "RGB8", "value": 35127316},
                     {"name": "BGR8", "value": 35127317}, {"name": "YUV422_8", "value": 34603058}]},
        {"name": "ExposureTimeAbs", "type": "Float", "value": 10000, "min": 10, "max": 2000000, "unit": "us", "category": "/AcquisitionControl"},
        {"name": "ExposureMode", "type": "Enum", "value": "Timed", "entries": ["Timed"], "category": "/AcquisitionControl"},
        {"name": "Gain", "type": "Float", "value": 0, "min": 0, "max": 18, "increment": 0.1, "unit": "dB", "category": "/AnalogControl"},
        {"name": "BalanceWhiteAuto", "type": "Enum", "value": "Off", "entries": ["Off", "Once", "Continuous"], "category": "/AnalogControl"},
        {"name": "AcquisitionMode", "type": "Enum", "value": "Continuous", "entries": ["Continuous", "SingleFrame"], "category": "/AcquisitionControl"},
        {"name": "AcquisitionFrameRateEnable", "type": "Bool", "value": true, "category": "/AcquisitionControl"},
        {"name": "AcquisitionFrameRate", "type": "Float", "value": 60, "min": 1, "max": 165, "unit": "Hz", "category": "/AcquisitionControl"},
        {"name": "AcquisitionResultingFrameRate", "type": "Float", "value": 60, "min": 0, "max": 165, "access": "RO", "unit": "Hz", "category": "/AcquisitionControl"},
        {"name": "AcquisitionStart", "type": "Command", "category": "/AcquisitionControl"},
        {"name": "AcquisitionStop", "type": "Command", "category": "/AcquisitionControl"},
        {"name": "TriggerSelector", "type": "Enum", "value": "FrameStart", "entries": ["FrameStart", "AcquisitionStart"], "category": "/AcquisitionControl"},
        {"name": "TriggerMode", "type": "Enum", "selector": "TriggerSelector", "value": "Off", "entries": ["Off", "On"], "category": "/AcquisitionControl"},
        {"name": "TriggerSource", "type": "Enum", "selector": "TriggerSelector", "value": "Software", "entries": ["Software", "Line0"], "category": "/AcquisitionControl"},
        {"name": "TriggerActivation", "type": "Enum", "selector": "TriggerSelector", "value": "RisingEdge", "entries": ["RisingEdge", "FallingEdge"], "category": "/AcquisitionControl"},
        {"name": "TriggerSoftware", "type": "Command", "category": "/AcquisitionControl"},
        {"name": "DeviceReset", "type": "Command", "category": "/DeviceControl", "description": "Back to the camera's configured settings: it forgets what was written to it"},
        {"name": "TLParamsLocked", "type": "Int", "value": 0, "min": 0, "max": 1, "access": "RO", "category": "/TransportLayerControl", "description": "1 while the camera streams: the features that define the payload refuse writes"}
      ]
    }
  ]
}
)json";

}  // namespace kvxsim
