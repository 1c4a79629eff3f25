// feature_introspection.cpp - feature names, types, enumeration entries and attributes for the host.
#include "channel/feature_introspection.h"

#include <vector>

#include "channel/feature_lookup.h"
#include "channel/host_text.h"
#include "diag/adapter_log.h"
#include "diag/error_text.h"
#include "host/feature_types.h"
#include "sdk/status_name.h"

namespace adapter {

namespace {

struct HostTypeCode {
    uint32_t featureDataType;
    HostFeatureType hostType;
};

constexpr HostTypeCode kHostTypeCodes[] = {
    {KvxFeatureDataInt, kHostFeatureInt},   {KvxFeatureDataFloat, kHostFeatureFloat},
    {KvxFeatureDataEnum, kHostFeatureEnum}, {KvxFeatureDataString, kHostFeatureString},
    {KvxFeatureDataBool, kHostFeatureBool}, {KvxFeatureDataCommand, kHostFeatureCommand},
};

HostFeatureType HostTypeOf(uint32_t featureDataType) {
    for (const HostTypeCode& code : kHostTypeCodes)
        if (code.featureDataType == featureDataType) return code.hostType;
    return kHostFeatureUnsupported;
}

const FeatureRecord* FindOrReport(const ChannelCall& call, const char* addr) {
    const FeatureRecord* feature = FindFeature(call.entry, addr);
    if (!feature)
        ReportFailure(call.errorText, "%s: ERROR. channelID=%lld. Feature '%s' not found.", call.label,
                      static_cast<long long>(call.channelID), addr);
    return feature;
}

// The entries the SDK lists for the enumeration now, in its order; false when a listing failed.
bool ListEnumEntries(const ChannelCall& call, const char* addr, std::vector<const char*>& names) {
    const KvxHandle_t handle = call.entry.cameraHandle;
    uint32_t count = 0;
    KvxError_t status = call.sdk.KvxFeatureEnumRangeQuery(handle, addr, nullptr, 0u, &count);
    if (status == KvxErrorSuccess) {
        names.assign(count, nullptr);
        status = call.sdk.KvxFeatureEnumRangeQuery(handle, addr, count ? names.data() : nullptr, count, &count);
    }
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText, "%s: ERROR. KvxFeatureEnumRangeQuery failed for feature %s. Reason=%s (%d)",
                      call.label, addr, StatusName(status), status);
        return false;
    }
    if (count < names.size()) names.resize(count);  // never more than the array holds
    return true;
}

bool IsExactlyOne(KvxBool_t flag) { return flag == 1; }

}  // namespace

uint32_t GetCompatibleFeatureName(const ChannelCall& call, int32_t index, char* featureName) {
    const ChannelEntry& entry = call.entry;
    // Past either end is how a host's enumeration ends: no text, no log.
    if (index < 0 || static_cast<size_t>(index) >= entry.compatibleFeatures.size()) return 1;
    const uint32_t featureIndex = entry.compatibleFeatures[static_cast<size_t>(index)].featureIndex;
    if (featureIndex >= entry.featureInfos.size()) {
        ReportFailure(call.errorText, "%s: ERROR. Invalid Korvex feature index=%d.", call.label, featureIndex);
        return 1;
    }
    CopyToHostText(featureName, entry.featureInfos[featureIndex].name.c_str());
    return 0;
}

uint32_t GetHostFeatureType(const ChannelCall& call, const char* addr, uint32_t* type) {
    const FeatureRecord* feature = FindOrReport(call, addr);
    if (!feature) return 1;
    *type = HostTypeOf(feature->featureDataType);  // an unsupported type is an answer, not an error
    return 0;
}

uint32_t GetAvailableEnumEntry(const ChannelCall& call, const char* addr, int32_t index, char* entry) {
    if (!FindFeature(call.entry, addr)) return 1;
    std::vector<const char*> listed;
    if (!ListEnumEntries(call, addr, listed)) return 1;
    std::vector<const char*> available;
    for (const char* name : listed) {
        KvxBool_t isAvailable = 0;
        // An entry whose availability cannot be asked is left out.
        if (call.sdk.KvxFeatureEnumIsAvailable(call.entry.cameraHandle, addr, name, &isAvailable) == KvxErrorSuccess &&
            IsExactlyOne(isAvailable))
            available.push_back(name);
    }
    // Taken unsigned, a negative index is past the end too.
    if (static_cast<uint32_t>(index) >= available.size()) {
        AdapterLog(__LINE__, "%s: INFO: Feature '%s' : %d/%d entries marked as available.\n", call.label, addr,
                   static_cast<int>(available.size()), static_cast<int>(listed.size()));
        return 1;
    }
    CopyToHostText(entry, available[static_cast<uint32_t>(index)]);
    return 0;
}

uint32_t GetFeatureAttribute(const ChannelCall& call, const char* addr, uint32_t selector, char* answer) {
    const FeatureRecord* feature = FindOrReport(call, addr);
    if (!feature) return 1;
    if (selector == 1) {
        CopyToHostText(answer, feature->description.c_str());
        return 0;
    }
    if (selector != 2 && selector != 3) return 0;  // nothing to answer, the buffer stays as it was

    KvxBool_t readable = 0;
    KvxBool_t writable = 0;
    const KvxError_t status = call.sdk.KvxFeatureAccessQuery(call.entry.cameraHandle, addr, &readable, &writable);
    // A failed query is told to the log only; the flags stay false.
    if (status != KvxErrorSuccess)
        AdapterLog(__LINE__,
                   selector == 2 ? "%s: ERROR while querying read feature access for '%s': Reason=%s (%d)\n"
                                 : "%s: ERROR while querying write feature access for '%s': Reason=%s (%d)\n",
                   call.label, addr, StatusName(status), status);
    CopyToHostText(answer, IsExactlyOne(selector == 2 ? readable : writable) ? "True" : "False");
    return 0;
}

}  // namespace adapter
