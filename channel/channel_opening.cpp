// channel_opening.cpp - examining a channel's camera once, feature listing and packet-size negotiation.
#include "channel/channel_opening.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "channel/camera_lifecycle.h"
#include "diag/adapter_log.h"
#include "diag/error_text.h"
#include "sdk/status_name.h"

namespace adapter {

namespace {

constexpr uint32_t kVendorNameSize = 128;
constexpr double kMicrosecondsPerSecond = 1000000.0;

// The well-known features whose presence the parameter setup needs to know.
struct AvailabilityFlag {
    const char* featureName;
    // A pointer to member, so one constant table serves the entry of whichever channel is being
    // examined.
    bool ChannelEntry::*flag;
};
constexpr AvailabilityFlag kAvailabilityFlags[] = {
    {"ExposureTime", &ChannelEntry::bExposureTimeAvail},
    {"ExposureTimeAbs", &ChannelEntry::bExposureTimeAbsAvail},
    {"TriggerSource", &ChannelEntry::bTriggerSourceAvail},
    {"TriggerActivation", &ChannelEntry::bTriggerActivationAvail},
    {"ExposureMode", &ChannelEntry::bExposureModeAvail},
    {"TriggerMode", &ChannelEntry::bTriggerModeAvail},
};

// The range test relies on the SDK numbering the accepted types in one unbroken run. A feature
// outside it stays in featureInfos and is left out of compatibleFeatures only.
bool IsAdapterCompatible(uint32_t featureDataType) {
    return featureDataType >= KvxFeatureDataInt && featureDataType <= KvxFeatureDataCommand;
}

// Returns string literals, so the result outlives the local buffer. A failed query gives the same
// prefix as a vendor that does not match.
const char* DisplayNamePrefix(CKorvelAPIAccess& sdk, const KvxCameraInfo& info) {
    char vendor[kVendorNameSize] = {};
    uint32_t filled = 0;
    const KvxError_t status =
        sdk.KvxFeatureStringGet(info.transportLayer, "TLVendorName", vendor, kVendorNameSize, &filled);
    // strstr needs a terminated string; this holds even if the call filled all 128 bytes.
    vendor[kVendorNameSize - 1] = '\0';
    if (status == KvxErrorSuccess && std::strstr(vendor, "Quellin Imaging")) return "Korvex/QLI TL: ";
    return "Korvex/Other: ";
}

// Needs only the camera info and the transport layer, not an open camera, so the host has the
// names even when the open fails. A null model or serial becomes empty text.
void FillNames(CKorvelAPIAccess& sdk, VideoChannelDescriptor& descriptor, const KvxCameraInfo& info) {
    // Cut to the host's text size, as the host reads it.
    (void)std::snprintf(descriptor.displayName, kHostTextSize, "%s%s", DisplayNamePrefix(sdk, info),
                        info.model ? info.model : "");
    (void)std::snprintf(descriptor.serialNumber, kHostTextSize, "%s", info.serial ? info.serial : "");
}

// Constructing a std::string from a null pointer is undefined, so the record copies go through
// this.
const char* TextOrEmpty(const char* text) { return text ? text : ""; }

// Copies what the callbacks need of the SDK's records, whether or not the listing succeeded:
// the records' texts belong to the SDK and may not outlive the camera's close.
void KeepFeatureRecords(ChannelEntry& entry, const KvxFeatureInfo* listed, uint32_t count) {
    // Replaces the list of an earlier opening. Positions in this vector are what
    // CompatibleFeature::featureIndex refers to, so the SDK's order must be kept and the
    // compatible list rebuilt after each change.
    entry.featureInfos.clear();
    entry.featureInfos.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        entry.featureInfos.push_back(
            {TextOrEmpty(listed[i].name), TextOrEmpty(listed[i].description), listed[i].featureDataType});
}

// Takes the camera's feature list into the entry; false when either listing call failed.
bool ListFeatures(const ChannelCall& call) {
    ChannelEntry& entry = call.entry;
    uint32_t n = 0;
    // With a null array of length 0 the call only reports how many features there are, which sizes
    // the array for the second call.
    KvxError_t status = call.sdk.KvxFeaturesList(entry.cameraHandle, nullptr, 0u, &n, kKvxFeatureInfoSize);
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText, "%s: ERROR. KvxFeaturesList failed. ChannelID=%d. Reason=%s (%d)", call.label,
                      call.index, StatusName(status), status);
        return false;
    }
    // The trailing parentheses zero the records, so one the SDK leaves unfilled has null texts and
    // type 0 instead of garbage.
    std::unique_ptr<KvxFeatureInfo[]> listed(new KvxFeatureInfo[n]());
    uint32_t found = 0;
    status = call.sdk.KvxFeaturesList(entry.cameraHandle, listed.get(), n, &found, kKvxFeatureInfoSize);
    // The count may differ between the two calls, and the copy must stay inside the array: with n
    // = 40, a found of 42 copies 40 records and a found of 38 copies 38.
    KeepFeatureRecords(entry, listed.get(), std::min(found, n));
    return status == KvxErrorSuccess;
}

// Only the first failure of the exposure and image-size reads reaches the host and the log.
class FirstFailure {
public:
    // Keeps a reference, so the call must outlive this object.
    explicit FirstFailure(const ChannelCall& call) : call_(call) {}
    // The format is chosen at run time and must take label, channel index, status name and status
    // number in that order, as "%s ... %d ... %s (%d)".
    void Check(KvxError_t status, const char* format) {
        if (status == KvxErrorSuccess) return;
        if (!failed_) {
            char text[kHostTextSize];
            // Cut to the host's text size, as the host reads it.
            (void)std::snprintf(text, sizeof text, format, call_.label, call_.index, StatusName(status), status);
            // The finished text goes in as an argument, so a percent sign in it is not read as a
            // format.
            ReportFailure(call_.errorText, "%s", text);
        }
        failed_ = true;
    }
    bool Failed() const { return failed_; }

private:
    const ChannelCall& call_;
    bool failed_ = false;
};

// Prefers "ExposureTime" when the camera has both features. Having neither is only a warning: no
// failure is recorded, and the channel can still be usable.
void ReadExposure(const ChannelCall& call, VideoChannelDescriptor& descriptor, FirstFailure& failure) {
    const ChannelEntry& entry = call.entry;
    const char* feature;
    const char* getFailed;
    const char* rangeFailed;
    if (entry.bExposureTimeAvail) {
        feature = "ExposureTime";
        getFailed = "%s: ERROR. KvxFeatureFloatGet ExposureTime failed. ChannelID=%d. Reason=%s (%d)";
        rangeFailed = "%s: ERROR. KvxFeatureFloatRangeQuery ExposureTime failed. ChannelID=%d. Reason=%s (%d)";
    } else if (entry.bExposureTimeAbsAvail) {
        feature = "ExposureTimeAbs";
        getFailed = "%s: ERROR. KvxFeatureFloatGet ExposureTimeAbs failed. ChannelID=%d. Reason=%s (%d)";
        rangeFailed = "%s: ERROR. KvxFeatureFloatRangeQuery ExposureTimeAbs failed. ChannelID=%d. Reason=%s (%d)";
    } else {
        AdapterLog(__LINE__, "%s: WARNING: Neither ExposureTime nor ExposureTimeAbs feature was found.\n", call.label);
        return;
    }
    // Locals, because the host's record is packed; a failed read leaves the host's value in place.
    double exposure = descriptor.exposureTime;
    failure.Check(call.sdk.KvxFeatureFloatGet(entry.cameraHandle, feature, &exposure), getFailed);
    double lower = 0.0;
    double upper = 0.0;
    failure.Check(call.sdk.KvxFeatureFloatRangeQuery(entry.cameraHandle, feature, &lower, &upper), rangeFailed);
    // The camera counts in microseconds and the host in seconds: a reading of 20000 becomes 0.02.
    descriptor.exposureTime = exposure / kMicrosecondsPerSecond;
    descriptor.exposureTimeMin = lower;
}

// Height is read even when Width failed, and a dimension whose read failed keeps the value the
// descriptor already had.
void ReadImageSize(const ChannelCall& call, VideoChannelDescriptor& descriptor, FirstFailure& failure) {
    const ChannelEntry& entry = call.entry;
    int64_t value = 0;
    KvxError_t status = call.sdk.KvxFeatureIntGet(entry.cameraHandle, "Width", &value);
    failure.Check(status, "%s: ERROR. KvxFeatureIntGet Width failed. ChannelID=%d. Reason=%s (%d)");
    if (status == KvxErrorSuccess) descriptor.width = static_cast<int32_t>(value);

    value = 0;
    status = call.sdk.KvxFeatureIntGet(entry.cameraHandle, "Height", &value);
    failure.Check(status, "%s: ERROR. KvxFeatureIntGet Height failed. ChannelID=%d. Reason=%s (%d)");
    if (status == KvxErrorSuccess) descriptor.height = static_cast<int32_t>(value);
}

// Examines the open camera; false on any failure.
bool ExamineCamera(const ChannelCall& call, VideoChannelDescriptor& descriptor) {
    ChannelEntry& entry = call.entry;
    if (!ListFeatures(call)) return false;
    BuildCompatibleFeatures(entry);
    AdapterLog(__LINE__, "%s: Found %d Korvex features (%d adapter compatible) for channelID %d (%s [%s])\n",
               call.label, static_cast<int>(entry.featureInfos.size()),
               static_cast<int>(entry.compatibleFeatures.size()), call.index, call.info.model, call.info.cameraId);
    AdapterLog(__LINE__,
               "%s: bExposureTimeAvail=%d, bExposureTimeAbsAvail=%d, bTriggerSourceAvail=%d, "
               "bTriggerActivationAvail=%d, bExposureModeAvail=%d, bTriggerModeAvail=%d\n",
               call.label, entry.bExposureTimeAvail, entry.bExposureTimeAbsAvail, entry.bTriggerSourceAvail,
               entry.bTriggerActivationAvail, entry.bExposureModeAvail, entry.bTriggerModeAvail);

    // Shared by both readers, so a failed exposure read also silences later image-size failures
    // while those reads still run.
    FirstFailure failure(call);
    ReadExposure(call, descriptor, failure);
    ReadImageSize(call, descriptor, failure);
    return !failure.Failed();
}

}  // namespace

bool OpenAndExamineChannel(const ChannelCall& call, VideoChannelDescriptor& descriptor) {
    FillNames(call.sdk, descriptor, call.info);

    if (!OpenCameraToExamine(call)) return false;
    GigEAdjustPacketSize(call.sdk, call.entry.cameraHandle);

    const bool usable = ExamineCamera(call, descriptor);
    CloseExaminedCamera(call);
    return usable;
}

void BuildCompatibleFeatures(ChannelEntry& entry) {
    entry.compatibleFeatures.clear();
    // The index is stored before the sort, so it still finds the record afterwards: a listing of
    // Width (0), Gain (1) sorts to Gain (1), Width (0).
    for (uint32_t i = 0; i < entry.featureInfos.size(); ++i) {
        const FeatureRecord& feature = entry.featureInfos[i];
        const char* name = feature.name.c_str();
        if (IsAdapterCompatible(feature.featureDataType))
            entry.compatibleFeatures.push_back({i, name});
        else
            AdapterLog(__LINE__, "%s: Datatype %d for feature '%s' not supported.\n", kOpeningLabel,
                       feature.featureDataType, name);
        // Runs for unsupported data types too, and needs the whole name to match:
        // "ExposureTimeAbs" does not set the flag of "ExposureTime".
        for (const AvailabilityFlag& flag : kAvailabilityFlags)
            if (std::strcmp(name, flag.featureName) == 0) entry.*flag.flag = true;
    }
    // std::string compares as unsigned bytes, a prefix first.
    std::sort(entry.compatibleFeatures.begin(), entry.compatibleFeatures.end(),
              [](const CompatibleFeature& a, const CompatibleFeature& b) { return a.name < b.name; });
}

}  // namespace adapter
