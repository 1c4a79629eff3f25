// common_params_setup.cpp - exposure, trigger mode and edge, acquisition mode and region of interest.
//
// Each helper and step reports under a label of its own. Only the exposure, size and final
// offset writes decide the result; every other failure leaves its text for the host and lets the
// setup go on.
#include "channel/common_params_setup.h"

#include <cstring>

#include "diag/adapter_log.h"
#include "diag/error_text.h"
#include "sdk/status_name.h"

namespace adapter {

namespace {

constexpr double kMicrosecondsPerSecond = 1000000.0;

// One enumeration write: the label its messages carry, the feature, and the text the host is
// given when the camera refuses ("%s ... %lld ... Reason=%s (%d)").
struct EnumWrite {
    const char* label;
    const char* feature;
    const char* failed;
};

constexpr EnumWrite kTriggerSelectorWrite = {
    "SetTriggerSelector", "TriggerSelector",
    "%s: ERROR. KvxFeatureEnumSet TriggerSelector failed. ChannelID=%lld. Reason=%s (%d)"};
constexpr EnumWrite kTriggerModeWrite = {
    "SetTriggerMode", "TriggerMode", "%s: ERROR. KvxFeatureEnumSet TriggerMode failed. ChannelID=%lld. Reason=%s (%d)"};
constexpr EnumWrite kExposureModeWrite = {
    "SetExposureMode", "ExposureMode",
    "%s: ERROR. KvxFeatureEnumSet ExposureMode failed. ChannelID=%lld. Reason=%s (%d)"};
constexpr EnumWrite kTriggerSourceWrite = {
    "SetTriggerSource", "TriggerSource",
    "%s: ERROR. KvxFeatureEnumSet TriggerSource failed. ChannelID=%lld. Reason=%s (%d)"};
constexpr EnumWrite kTriggerSourceResetWrite = {
    "ResetTriggerSource", "TriggerSource",
    "%s: ERROR. KvxFeatureEnumSet TriggerSource failed. ChannelID=%lld. Reason=%s (%d)"};
constexpr EnumWrite kAcquisitionModeWrite = {
    "SetAcquisitionMode", "AcquisitionMode",
    "%s: ERROR. KvxFeatureEnumSet AcquisitionMode failed. ChannelID=%lld. Reason=%s (%d)"};
constexpr EnumWrite kTriggerActivationWrite = {
    "SetTriggerActivation", "TriggerActivation",
    "%s: ERROR. KvxFeatureEnumSet TriggerActivation failed. ChannelID=%lld. Reason=%s (%d)"};

struct ExposureWrite {
    const char* feature;
    const char* failed;   // "%s ... %lld ... Reason=%s (%d)"
    const char* written;  // "%s ... %f ..." with the microseconds
};

constexpr ExposureWrite kExposureTimeWrite = {
    "ExposureTime", "%s: ERROR. KvxFeatureFloatSet ExposureTime failed. ChannelID=%lld. Reason=%s (%d)",
    "%s: INFO: ExposureTime set to: %fus.\n"};
constexpr ExposureWrite kExposureTimeAbsWrite = {
    "ExposureTimeAbs", "%s: ERROR. KvxFeatureFloatSet ExposureTimeAbs failed. ChannelID=%lld. Reason=%s (%d)",
    "%s: INFO: ExposureTimeAbs set to: %fus.\n"};

// The host's two acquisition flags select a mode only with the exact values 0 and 1.
struct TriggerModeChoice {
    int32_t acqContinuous;
    int32_t acqTriggered;
    int32_t mode;
    const char* line;  // "%s" with the label
};

constexpr TriggerModeChoice kTriggerModeChoices[] = {
    {0, 0, kTriggerModeManual, "%s: INFO: Trigger Mode = 'MANUAL'\n"},
    {1, 0, kTriggerModeFreerun, "%s: INFO: Trigger Mode = 'FREERUN'\n"},
    {1, 1, kTriggerModeHardwareAuto, "%s: INFO: Trigger Mode = 'HARDWARE AUTO'\n"},
    {0, 1, kTriggerModeHardwareSemiAuto, "%s: INFO: Trigger Mode = 'HARDWARE SEMI-AUTO'\n"},
};

// One axis of the region of interest and its texts.
struct RoiAxis {
    const char* offset;
    const char* size;
    const char* sizeMax;
    const char* offsetWarning;  // "%s ... %d ... %lld ... Reason=%s (%d)" with the requested offset
    const char* offsetFailed;
    const char* sizeMaxFailed;  // "%s ... %d ... Reason=%s (%d)\n", log only
    const char* sizeFailed;     // "%s ... %d ... %lld ... Reason=%s (%d)" with the size written
};

constexpr RoiAxis kRoiX = {"OffsetX",
                           "Width",
                           "WidthMax",
                           "%s: WARNING. KvxFeatureIntSet OffsetX=%d failed. ChannelID=%lld. Reason=%s (%d)",
                           "%s: ERROR. KvxFeatureIntSet OffsetX=%d failed. ChannelID=%lld. Reason=%s (%d)",
                           "%s: WARNING. KvxFeatureIntGet WidthMax failed. ChannelID=%d. Reason=%s (%d)\n",
                           "%s: ERROR. KvxFeatureIntSet Width=%d failed. ChannelID=%lld. Reason=%s (%d)"};
constexpr RoiAxis kRoiY = {"OffsetY",
                           "Height",
                           "HeightMax",
                           "%s: WARNING. KvxFeatureIntSet OffsetY=%d failed. ChannelID=%lld. Reason=%s (%d)",
                           "%s: ERROR. KvxFeatureIntSet OffsetY=%d failed. ChannelID=%lld. Reason=%s (%d)",
                           "%s: WARNING. KvxFeatureIntGet HeightMax failed. ChannelID=%d. Reason=%s (%d)\n",
                           "%s: ERROR. KvxFeatureIntSet Height=%d failed. ChannelID=%lld. Reason=%s (%d)"};

// The first fatal failure decides the result; from then on the size and final offset writes
// keep their failures to themselves.
class FatalFailure {
public:
    void Record() { recorded_ = true; }
    bool Recorded() const { return recorded_; }

private:
    bool recorded_ = false;
};

bool WriteEnum(const ChannelCall& call, const EnumWrite& write, const char* value) {
    const KvxError_t status = call.sdk.KvxFeatureEnumSet(call.entry.cameraHandle, write.feature, value);
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText, write.failed, write.label, call.PrintedChannel(), StatusName(status), status);
        return false;
    }
    AdapterLog(__LINE__, "%s: Set to '%s'\n", write.label, value);
    return true;
}

// The selector counts as present exactly when "TriggerSource" is.
bool SetTriggerSelector(const ChannelCall& call, const char* trigger) {
    if (!call.entry.bTriggerSourceAvail) {
        AdapterLog(__LINE__, "%s: WARNING. TriggerSelector not supported.\n", kTriggerSelectorWrite.label);
        return false;
    }
    return WriteEnum(call, kTriggerSelectorWrite, trigger);
}

bool SetTriggerMode(const ChannelCall& call, bool on) {
    if (!call.entry.bTriggerModeAvail) return false;
    return WriteEnum(call, kTriggerModeWrite, on ? "On" : "Off");
}

bool SetExposureMode(const ChannelCall& call, bool timed) {
    if (!call.entry.bExposureModeAvail) return false;
    return WriteEnum(call, kExposureModeWrite, timed ? "Timed" : "Off");
}

void SetTriggerSource(const ChannelCall& call) { WriteEnum(call, kTriggerSourceWrite, "Software"); }

// A hardware trigger needs a line: a software or free-running source becomes "Line0", any
// other (another line, an encoder) is the host's choice and stays.
void ResetTriggerSource(const ChannelCall& call) {
    const char* current = nullptr;
    const KvxError_t status = call.sdk.KvxFeatureEnumGet(call.entry.cameraHandle, "TriggerSource", &current);
    if (status != KvxErrorSuccess) {
        // The current source is unknown then, so it is left as it is.
        ReportFailure(call.errorText,
                      "%s: ERROR. KvxFeatureEnumGet TriggerSource failed. ChannelID=%lld. Reason=%s (%d)",
                      kTriggerSourceResetWrite.label, call.PrintedChannel(), StatusName(status), status);
        return;
    }
    if (current && (std::strcmp(current, "Software") == 0 || std::strcmp(current, "Freerun") == 0))
        WriteEnum(call, kTriggerSourceResetWrite, "Line0");
}

// A failed read (a camera without "ExposureAuto") counts as "Off".
bool ExposureAutoIsOff(const ChannelCall& call) {
    const char* value = nullptr;
    const KvxError_t status = call.sdk.KvxFeatureEnumGet(call.entry.cameraHandle, "ExposureAuto", &value);
    return status != KvxErrorSuccess || (value && std::strcmp(value, "Off") == 0);
}

// "ExposureTimeAbs" only on a camera without "ExposureTime"; nothing while auto exposure runs.
const ExposureWrite* ExposureWriteFor(const ChannelEntry& entry, bool exposureAutoOff) {
    if (!exposureAutoOff) return nullptr;
    if (entry.bExposureTimeAvail) return &kExposureTimeWrite;
    if (entry.bExposureTimeAbsAvail) return &kExposureTimeAbsWrite;
    return nullptr;
}

void WriteExposure(const ChannelCall& call, double seconds, bool exposureAutoOff, FatalFailure& fatal) {
    const ExposureWrite* write = ExposureWriteFor(call.entry, exposureAutoOff);
    if (!write) return;
    const double microseconds = seconds * kMicrosecondsPerSecond;
    const KvxError_t status = call.sdk.KvxFeatureFloatSet(call.entry.cameraHandle, write->feature, microseconds);
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText, write->failed, call.label, call.PrintedChannel(), StatusName(status), status);
        fatal.Record();
        return;
    }
    AdapterLog(__LINE__, write->written, call.label, microseconds);
}

// Other values than 0 and 1 choose no mode: the entry keeps the one it had.
void ChooseTriggerMode(const ChannelCall& call, const CommonParams& params) {
    AdapterLog(__LINE__, "%s: INFO: acqContinuous=%d, acqTriggered=%d, acqTriggerLowToHigh=%d\n", call.label,
               params.acqContinuous, params.acqTriggered, params.acqTriggerLowToHigh);
    for (const TriggerModeChoice& choice : kTriggerModeChoices) {
        if (choice.acqContinuous != params.acqContinuous || choice.acqTriggered != params.acqTriggered) continue;
        AdapterLog(__LINE__, choice.line, call.label);
        call.entry.triggerMode = choice.mode;
        return;
    }
}

// The selector is left on the trigger written last, which the source and edge writes then address.
void ConfigureTriggers(const ChannelCall& call, const CommonParams& params) {
    const bool continuous = params.acqContinuous != 0;
    if (params.acqTriggered == 0) {
        SetTriggerSelector(call, "AcquisitionStart");
        SetTriggerMode(call, false);
        SetTriggerSelector(call, "FrameStart");
        SetTriggerMode(call, !continuous);
        if (call.entry.bTriggerSourceAvail)
            SetTriggerSource(call);
        else
            SetExposureMode(call, false);
        return;
    }
    SetTriggerSelector(call, continuous ? "AcquisitionStart" : "FrameStart");
    SetTriggerMode(call, false);
    SetTriggerSelector(call, continuous ? "FrameStart" : "AcquisitionStart");
    SetTriggerMode(call, true);
    if (call.entry.bTriggerSourceAvail)
        ResetTriggerSource(call);
    else
        SetExposureMode(call, true);
}

void SetAcquisitionMode(const ChannelCall& call) { WriteEnum(call, kAcquisitionModeWrite, "Continuous"); }

void SetTriggerActivation(const ChannelCall& call, bool risingEdge) {
    if (!call.entry.bTriggerActivationAvail) {
        AdapterLog(__LINE__, "%s: WARNING. TriggerActivation not supported.\n", kTriggerActivationWrite.label);
        return;
    }
    WriteEnum(call, kTriggerActivationWrite, risingEdge ? "RisingEdge" : "FallingEdge");
}

// Offsets go to 0 first so that the full sensor is free for the size; never fatal.
void ResetOffset(const ChannelCall& call, const RoiAxis& axis, int32_t requested) {
    const KvxError_t status = call.sdk.KvxFeatureIntSet(call.entry.cameraHandle, axis.offset, 0);
    if (status != KvxErrorSuccess)
        ReportFailure(call.errorText, axis.offsetWarning, call.label, requested, call.PrintedChannel(),
                      StatusName(status), status);
}

void WriteSize(const ChannelCall& call, const RoiAxis& axis, int32_t requested, FatalFailure& fatal) {
    int32_t size = requested;
    int64_t sizeMax = 0;
    const KvxError_t maxStatus = call.sdk.KvxFeatureIntGet(call.entry.cameraHandle, axis.sizeMax, &sizeMax);
    if (maxStatus != KvxErrorSuccess)
        AdapterLog(__LINE__, axis.sizeMaxFailed, call.label, static_cast<int>(call.index), StatusName(maxStatus),
                   maxStatus);
    else if (requested > static_cast<int32_t>(sizeMax))
        size = static_cast<int32_t>(sizeMax);

    const KvxError_t status = call.sdk.KvxFeatureIntSet(call.entry.cameraHandle, axis.size, size);
    if (status == KvxErrorSuccess || fatal.Recorded()) return;
    ReportFailure(call.errorText, axis.sizeFailed, call.label, size, call.PrintedChannel(), StatusName(status), status);
    fatal.Record();
}

// A camera without the offset feature is fine as long as the host asks for no offset.
void WriteOffset(const ChannelCall& call, const RoiAxis& axis, int32_t requested, FatalFailure& fatal) {
    const KvxError_t status = call.sdk.KvxFeatureIntSet(call.entry.cameraHandle, axis.offset, requested);
    if (status == KvxErrorSuccess || fatal.Recorded()) return;
    if (status == KvxErrorNotFound && requested == 0) {
        ReportFailure(call.errorText, axis.offsetWarning, call.label, requested, call.PrintedChannel(),
                      StatusName(status), status);
        return;
    }
    ReportFailure(call.errorText, axis.offsetFailed, call.label, requested, call.PrintedChannel(), StatusName(status),
                  status);
    fatal.Record();
}

void WriteRegionOfInterest(const ChannelCall& call, const CommonParams& params, FatalFailure& fatal) {
    AdapterLog(__LINE__, "%s: INFO: roix=%d, roiy=%d, roiwidth=%d, roiheight=%d\n", call.label, params.roix,
               params.roiy, params.roiwidth, params.roiheight);
    ResetOffset(call, kRoiX, params.roix);
    ResetOffset(call, kRoiY, params.roiy);
    WriteSize(call, kRoiX, params.roiwidth, fatal);
    WriteSize(call, kRoiY, params.roiheight, fatal);
    WriteOffset(call, kRoiX, params.roix, fatal);
    WriteOffset(call, kRoiY, params.roiy, fatal);
}

}  // namespace

uint32_t ApplyCommonParams(const ChannelCall& call, const CommonParams& params) {
    const ChannelEntry& entry = call.entry;
    const bool exposureAutoOff = ExposureAutoIsOff(call);
    AdapterLog(__LINE__, "%s: bExposureAutoOff=%d\n", call.label, exposureAutoOff ? 1 : 0);
    AdapterLog(__LINE__,
               "%s: bExposureTimeAvail=%d, bExposureTimeAbsAvail=%d, bTriggerSourceAvail=%d, "
               "bTriggerActivationAvail=%d, bExposureModeAvail=%d, bTriggerModeAvail=%d\n",
               call.label, entry.bExposureTimeAvail, entry.bExposureTimeAbsAvail, entry.bTriggerSourceAvail,
               entry.bTriggerActivationAvail, entry.bExposureModeAvail, entry.bTriggerModeAvail);

    FatalFailure fatal;
    WriteExposure(call, params.exposure, exposureAutoOff, fatal);
    ChooseTriggerMode(call, params);
    ConfigureTriggers(call, params);
    SetAcquisitionMode(call);
    SetTriggerActivation(call, params.acqTriggerLowToHigh != 0);
    WriteRegionOfInterest(call, params, fatal);
    return fatal.Recorded() ? 1 : 0;
}

}  // namespace adapter
