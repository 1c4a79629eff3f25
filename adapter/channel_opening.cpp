// channel_opening.cpp - descriptor filling, feature listing and packet-size negotiation.
#include "adapter/channel_opening.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "adapter/adapter_state.h"
#include "adapter/error_text.h"
#include "adapter/host/callbacks.h"
#include "diag/adapter_log.h"
#include "platform/platform.h"
#include "sdk/status_name.h"

namespace {

// Opens a camera once, copies what the host needs into its descriptor and closes the camera again.
// InitializeVideoChannel sets the order: callback slots and names, then the open, the packet-size
// negotiation, the examination and the close. Inside the examination the order matters too, since
// BuildCompatibleFeatures works on the list that ListFeatures stored, and ReadExposure picks its
// feature by the flags that BuildCompatibleFeatures raised. The helpers share g_kvxApi and the
// channel's entry, and rely on the pointer checks made at the start of InitializeVideoChannel.
const char* const kLabel = "InitializeVideoChannel";
constexpr uint32_t kVendorNameSize = 128;
constexpr double kMicrosecondsPerSecond = 1000000.0;
constexpr long long kPacketSizeTimeoutMs = 2000;
constexpr unsigned kPollPauseMs = 50;

// The well-known features whose presence the parameter setup needs to know.
struct AvailabilityFlag {
    // A pointer to member lets one loop raise the matching flag in whichever entry is being built.
    const char* featureName;
    bool ChannelEntry::*flag;
};
// Names are compared with strcmp, so they must match the camera's spelling exactly, case included.
constexpr AvailabilityFlag kAvailabilityFlags[] = {
    {"ExposureTime", &ChannelEntry::bExposureTimeAvail},
    {"ExposureTimeAbs", &ChannelEntry::bExposureTimeAbsAvail},
    {"TriggerSource", &ChannelEntry::bTriggerSourceAvail},
    {"TriggerActivation", &ChannelEntry::bTriggerActivationAvail},
    {"ExposureMode", &ChannelEntry::bExposureModeAvail},
    {"TriggerMode", &ChannelEntry::bTriggerModeAvail},
};

// Relies on the SDK's numbering: every data type from Int to Command, both ends included, counts
// as compatible.
bool IsAdapterCompatible(uint32_t featureDataType) {
    return featureDataType >= KvxFeatureDataInt && featureDataType <= KvxFeatureDataCommand;
}

void FillCallbackSlots(VideoChannelDescriptor& descriptor) {
    descriptor.SetupCommonParams = &SetupCommonParams;
    descriptor.GetImageAttributes = &GetImageAttributes;
    descriptor.GetImageStatus = &GetImageStatus;
    descriptor.GetImage = &GetImage;
    descriptor.StartAcquisition = &StartAcquisition;
    descriptor.StopAcquisition = &StopAcquisition;
    descriptor.ExecuteCommand = &ExecuteCommand;
    descriptor.ReadValue = &ReadValue;
    descriptor.WriteValue = &WriteValue;
    // The level is only read here, so it must already be set in the descriptor. At the base level
    // the five slots below are left untouched.
    if (descriptor.layoutLevel > kBaseLayoutLevel) {
        descriptor.GetFeatureName = &GetFeatureName;
        descriptor.GetFeatureType = &GetFeatureType;
        descriptor.GetValidEnum = &GetValidEnum;
        descriptor.GetFeatureAttr = &GetFeatureAttr;
        descriptor.ReleaseVideoChannel = &ReleaseVideoChannel;
    }
}

// Asks the transport layer, not the camera, so it works before the camera is opened. A failed
// query gives the same prefix as an unrecognised vendor.
const char* DisplayNamePrefix(const KvxCameraInfo& info) {
    char vendor[kVendorNameSize] = {};
    uint32_t filled = 0;
    const KvxError_t status =
        g_kvxApi->KvxFeatureStringGet(info.transportLayer, "TLVendorName", vendor, kVendorNameSize, &filled);
    // The strstr below needs a terminated string, even if the call filled all 128 bytes.
    vendor[kVendorNameSize - 1] = '\0';
    if (status == KvxErrorSuccess && std::strstr(vendor, "Quellin Imaging")) return "Korvex/QLI TL: ";
    return "Korvex/Other: ";
}

// A missing model or serial becomes an empty text, because a null pointer must not reach %s.
// Longer names are cut to kHostTextSize, terminator included.
void FillNames(VideoChannelDescriptor& descriptor, const KvxCameraInfo& info) {
    std::snprintf(descriptor.displayName, kHostTextSize, "%s%s", DisplayNamePrefix(info), info.model ? info.model : "");
    std::snprintf(descriptor.serialNumber, kHostTextSize, "%s", info.serial ? info.serial : "");
}

// Takes the camera's feature list into the entry; false when either listing call failed.
bool ListFeatures(char* errorText, ChannelEntry& entry, int32_t k) {
    // The list is fetched in two calls: the first passes no array and only learns the count, the
    // second fills an array of that size.
    uint32_t n = 0;
    KvxError_t status = g_kvxApi->KvxFeaturesList(entry.cameraHandle, nullptr, 0u, &n, kKvxFeatureInfoSize);
    if (status != KvxErrorSuccess) {
        FormatErrorText(errorText, kHostTextSize, "%s: ERROR. KvxFeaturesList failed. ChannelID=%d. Reason=%s (%d)",
                        kLabel, k, StatusName(status), status);
        AdapterLog(__LINE__, "%s\n", errorText);
        return false;
    }
    // The trailing parentheses zero the records, so any that the second call leaves unfilled have
    // a null name instead of a stray pointer.
    entry.featureInfos.reset(new KvxFeatureInfo[n]());
    uint32_t found = 0;
    status = g_kvxApi->KvxFeaturesList(entry.cameraHandle, entry.featureInfos.get(), n, &found, kKvxFeatureInfoSize);
    // The count may differ between the two calls. If the first reported 200 and the second 210,
    // featureCount stays 200 and later loops keep within the array.
    entry.featureCount = std::min(found, n);
    return status == KvxErrorSuccess;
}

// Only the first failure of the exposure and image-size reads reaches the host and the log.
class FirstFailure {
public:
    FirstFailure(char* errorText, int32_t k) : errorText_(errorText), k_(k) {}
    // The format must take the label, the channel, the status name and the status code, in that
    // order. Later failures still count as failures, but leave the first text in place.
    void Check(KvxError_t status, const char* format) {
        if (status == KvxErrorSuccess) return;
        if (!failed_) {
            FormatErrorText(errorText_, kHostTextSize, format, kLabel, k_, StatusName(status), status);
            AdapterLog(__LINE__, "%s\n", errorText_);
        }
        failed_ = true;
    }
    bool Failed() const { return failed_; }

private:
    char* errorText_;
    int32_t k_;
    bool failed_ = false;
};

// ExposureTime wins when a camera has both features. The chosen branch sets the feature name and
// both failure texts together, so a report names the feature that was really read.
void ReadExposure(const ChannelEntry& entry, VideoChannelDescriptor& descriptor, FirstFailure& failure) {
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
        // A camera with neither feature is not a failure: the exposure fields stay as they were
        // and the channel can still be usable.
        AdapterLog(__LINE__, "%s: WARNING: Neither ExposureTime nor ExposureTimeAbs feature was found.\n", kLabel);
        return;
    }
    // Locals, because the host's record is packed; a failed read leaves the host's value in place.
    double exposure = descriptor.exposureTime;
    failure.Check(g_kvxApi->KvxFeatureFloatGet(entry.cameraHandle, feature, &exposure), getFailed);
    double lower = 0.0;
    double upper = 0.0;
    failure.Check(g_kvxApi->KvxFeatureFloatRangeQuery(entry.cameraHandle, feature, &lower, &upper), rangeFailed);
    // The camera counts in microseconds and the host in seconds: a reading of 20000 is stored as
    // 0.02.
    descriptor.exposureTime = exposure / kMicrosecondsPerSecond;
    descriptor.exposureTimeMin = lower;
}

// Width and height are read independently, so a failed width does not keep the height from being
// filled. A field whose read failed keeps its earlier value.
void ReadImageSize(const ChannelEntry& entry, VideoChannelDescriptor& descriptor, FirstFailure& failure) {
    int64_t value = 0;
    KvxError_t status = g_kvxApi->KvxFeatureIntGet(entry.cameraHandle, "Width", &value);
    failure.Check(status, "%s: ERROR. KvxFeatureIntGet Width failed. ChannelID=%d. Reason=%s (%d)");
    if (status == KvxErrorSuccess) descriptor.width = static_cast<int32_t>(value);

    value = 0;
    status = g_kvxApi->KvxFeatureIntGet(entry.cameraHandle, "Height", &value);
    failure.Check(status, "%s: ERROR. KvxFeatureIntGet Height failed. ChannelID=%d. Reason=%s (%d)");
    if (status == KvxErrorSuccess) descriptor.height = static_cast<int32_t>(value);
}

// Examines the open camera; false on any failure.
bool ExamineCamera(char* errorText, VideoChannelDescriptor& descriptor, ChannelEntry& entry, int32_t k,
                   const KvxCameraInfo& info) {
    // Without a feature list there is nothing to build the flags from, so the remaining reads are
    // skipped.
    if (!ListFeatures(errorText, entry, k)) return false;
    BuildCompatibleFeatures(entry);
    AdapterLog(__LINE__, "%s: Found %d Korvex features (%d adapter compatible) for channelID %d (%s [%s])\n", kLabel,
               entry.featureCount, static_cast<int>(entry.compatibleFeatures.size()), k, info.model, info.cameraId);
    AdapterLog(__LINE__,
               "%s: bExposureTimeAvail=%d, bExposureTimeAbsAvail=%d, bTriggerSourceAvail=%d, "
               "bTriggerActivationAvail=%d, bExposureModeAvail=%d, bTriggerModeAvail=%d\n",
               kLabel, entry.bExposureTimeAvail, entry.bExposureTimeAbsAvail, entry.bTriggerSourceAvail,
               entry.bTriggerActivationAvail, entry.bExposureModeAvail, entry.bTriggerModeAvail);

    // One object serves both reads, so an exposure failure does not stop the image-size read, yet
    // its text is the one the host sees.
    FirstFailure failure(errorText, k);
    ReadExposure(entry, descriptor, failure);
    ReadImageSize(entry, descriptor, failure);
    return !failure.Failed();
}

void CloseExaminedCamera(char* errorText, ChannelEntry& entry, int32_t k, const KvxCameraInfo& info) {
    const KvxError_t status = g_kvxApi->KvxCameraClose(entry.cameraHandle);
    if (status == KvxErrorSuccess) {
        // Cleared only after a successful close; after a failed one the entry keeps the handle.
        entry.cameraHandle = nullptr;
        AdapterLog(__LINE__, "%s: Camera CLOSED successfully. channelID %d (%s [%s])\n", kLabel, k, info.model,
                   info.cameraId);
        return;
    }
    FormatErrorText(errorText, kHostTextSize, "%s: ERROR. Error while closing camera. ChannelID=%d. Reason=%s (%d)",
                    kLabel, k, StatusName(status), status);
    AdapterLog(__LINE__, "%s\n", errorText);
}

}  // namespace

// k indexes the table without a range check, so the caller must have validated it. A true result
// means that the open and the whole examination succeeded.
bool InitializeVideoChannel(char* errorText, VideoChannelDescriptor* descriptor, int32_t k) {
    AdapterLog(__LINE__, "%s: devnum=%d\n", kLabel, k);
    if (!g_kvxApi || !g_adapterData) {
        FormatErrorText(errorText, kHostTextSize, "%s: ERROR. INVALID class pointer.", kLabel);
        AdapterLog(__LINE__, "%s\n", errorText);
        return false;
    }
    ChannelEntry& entry = g_adapterData->entries[k];
    const KvxCameraInfo& info = g_adapterData->cameraInfos[k];

    // These steps need no open camera and come first, so the descriptor has its channel number,
    // callbacks and names even when the open below fails.
    descriptor->channelID = k;
    FillCallbackSlots(*descriptor);
    FillNames(*descriptor, info);

    // A local handle keeps a failed open from changing the entry.
    KvxHandle_t handle = nullptr;
    const KvxError_t status = g_kvxApi->KvxCameraOpen(info.cameraId, KvxAccessModeFull, &handle);
    if (status != KvxErrorSuccess) {
        FormatErrorText(errorText, kHostTextSize, "%s: ERROR. Error while opening camera. ChannelID=%d. Reason=%s (%d)",
                        kLabel, k, StatusName(status), status);
        AdapterLog(__LINE__, "%s\n", errorText);
        return false;
    }
    AdapterLog(__LINE__, "%s: Camera OPENED successfully. channelID %d (%s [%s])\n", kLabel, k, info.model,
               info.cameraId);
    // Must be stored before the examination, whose SDK calls take the handle from the entry.
    entry.cameraHandle = handle;
    GigEAdjustPacketSize(handle);

    // The result is fixed before the close. The camera is therefore closed after a failed
    // examination too, and a failed close is reported without making the channel unusable.
    const bool usable = ExamineCamera(errorText, *descriptor, entry, k, info);
    CloseExaminedCamera(errorText, entry, k, info);
    return usable;
}

void BuildCompatibleFeatures(ChannelEntry& entry) {
    entry.compatibleFeatures.clear();
    for (uint32_t i = 0; i < entry.featureCount; ++i) {
        // The index i is stored beside the name, so a compatible feature still leads back to its
        // full record after the sort has moved it.
        const KvxFeatureInfo& feature = entry.featureInfos[i];
        const char* name = feature.name ? feature.name : "";
        if (IsAdapterCompatible(feature.featureDataType))
            entry.compatibleFeatures.push_back({i, name});
        else
            AdapterLog(__LINE__, "%s: Datatype %d for feature '%s' not supported.\n", kLabel, feature.featureDataType,
                       name);
        // Runs for unsupported data types as well: a flag says that the name exists, not that the
        // feature is in the compatible list.
        for (const AvailabilityFlag& flag : kAvailabilityFlags)
            if (std::strcmp(name, flag.featureName) == 0) entry.*flag.flag = true;
    }
    // std::string compares as unsigned bytes, a prefix first.
    std::sort(entry.compatibleFeatures.begin(), entry.compatibleFeatures.end(),
              [](const CompatibleFeature& a, const CompatibleFeature& b) { return a.name < b.name; });
}

void GigEAdjustPacketSize(KvxHandle_t cameraHandle) {
    const char* const label = "GigEAdjustPacketSize";
    const char* const command = "GVSPAdjustPacketSize";
    KvxCameraInfo info = {};
    // A failed query and a camera without streams end the same way, since both leave no stream to
    // negotiate on.
    if (g_kvxApi->KvxCameraInfoQueryByHandle(cameraHandle, &info, kKvxCameraInfoSize) != KvxErrorSuccess ||
        info.streamCount == 0 || !info.streams) {
        AdapterLog(__LINE__, "%s: StreamCount=0\n", label);
        return;
    }
    // The command and the packet-size feature live on the stream, not on the camera.
    KvxHandle_t stream = info.streams[0];
    // A stream that does not accept the command keeps its packet size, and nothing is logged.
    if (g_kvxApi->KvxFeatureCommandRun(stream, command) != KvxErrorSuccess) return;

    KvxBool_t done = 0;
    // A steady clock keeps the timeout right when the system time is changed.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (g_kvxApi->KvxFeatureCommandIsDone(stream, command, &done) != KvxErrorSuccess) break;
        const long long elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // The time is tested before done, so the command must be seen finished within 2000 ms.
        // With a pause of 50 ms that allows roughly 40 polls.
        if (elapsedMs > kPacketSizeTimeoutMs) {
            AdapterLog(__LINE__, "%s: ERROR. Timeout exceeded. Feature='%s'.\n", label, command);
            break;
        }
        // The pause comes before the test of done, so even a command that finishes at once costs
        // one pause.
        platform::SleepMilliseconds(kPollPauseMs);
        if (done) break;
    }

    int64_t value = 0;
    g_kvxApi->KvxFeatureIntGet(stream, "GVSPPacketSize", &value);  // read whatever way the loop ended
    AdapterLog(__LINE__, "%s: GVSPAdjustPacketSize set to %lld\n", label, static_cast<long long>(value));
}
