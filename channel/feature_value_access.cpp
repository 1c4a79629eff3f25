// feature_value_access.cpp - generic feature reads, writes and command runs.
#include "channel/feature_value_access.h"

#include <cstdlib>
#include <cstring>

#include "channel/command_completion.h"
#include "channel/feature_lookup.h"
#include "channel/host_text.h"
#include "diag/adapter_log.h"
#include "diag/error_text.h"
#include "host/video_channel_descriptor.h"
#include "sdk/status_name.h"

namespace adapter {

namespace {

// Converts camera feature values to and from host text by running each request through one table
// keyed on data type. Reading and writing both find the name in the channel's recorded list, pick
// the table row for the recorded type and call that row's function with the entry's camera handle.
// Readers only hand back the SDK status, so the shared read path reports their failures, while
// writers report their own because they also know the value they tried. Commands have no row:
// reading one succeeds without text, writing one is refused, and running one takes a separate path
// that polls for completion.
constexpr long long kCommandTimeoutMs = 1000;

// Compared with a bare FindFeature, this also leaves the failure text for the host, so callers
// just return 1 on null. The record points into the entry's own list and is not a copy.
const FeatureRecord* FindRequestedFeature(const ChannelCall& call, const char* addr) {
    const FeatureRecord* feature = FindFeature(call.entry, addr);
    if (!feature)
        ReportFailure(call.errorText, "%s: ERROR. Feature '%s' not found for channelID=%lld.", call.label, addr,
                      static_cast<long long>(call.channelID));
    return feature;
}

// --- Reading: each reader renders a successful read into the host's value buffer --------------

using ValueReader = KvxError_t (*)(CKorvelAPIAccess& sdk, KvxHandle_t handle, const char* addr, char* value);

// The cast keeps all 64 bits, so the text for a negative value can be written back: WriteInt
// parses 18446744073709551615 and takes the bits as -1 again.
KvxError_t ReadInt(CKorvelAPIAccess& sdk, KvxHandle_t handle, const char* addr, char* value) {
    int64_t number = 0;
    const KvxError_t status = sdk.KvxFeatureIntGet(handle, addr, &number);
    // Unsigned on purpose: hosts have always read -1 as 18446744073709551615.
    if (status == KvxErrorSuccess) FormatHostText(value, "%llu", static_cast<unsigned long long>(number));
    return status;
}

KvxError_t ReadFloat(CKorvelAPIAccess& sdk, KvxHandle_t handle, const char* addr, char* value) {
    double number = 0.0;
    const KvxError_t status = sdk.KvxFeatureFloatGet(handle, addr, &number);
    // Six decimals are kept, so 0.0000001 reaches the host as "0.000000".
    if (status == KvxErrorSuccess) FormatHostText(value, "%f", number);
    return status;
}

KvxError_t ReadEnum(CKorvelAPIAccess& sdk, KvxHandle_t handle, const char* addr, char* value) {
    const char* entry = nullptr;
    const KvxError_t status = sdk.KvxFeatureEnumGet(handle, addr, &entry);
    if (status == KvxErrorSuccess) CopyToHostText(value, entry);
    return status;
}

KvxError_t ReadString(CKorvelAPIAccess& sdk, KvxHandle_t handle, const char* addr, char* value) {
    uint32_t sizeFilled = 0;
    // Unlike the other readers, this one has no local copy, so a failed read may already have
    // changed the host's buffer. The terminator is therefore set whatever the status, at the cost
    // of the last byte of a text that fills the buffer.
    const KvxError_t status = sdk.KvxFeatureStringGet(handle, addr, value, kHostTextSize, &sizeFilled);
    // The SDK writes straight into the host's buffer; whatever it wrote, the text ends inside it.
    value[kHostTextSize - 1] = '\0';
    return status;
}

KvxError_t ReadBool(CKorvelAPIAccess& sdk, KvxHandle_t handle, const char* addr, char* value) {
    KvxBool_t flag = 0;
    const KvxError_t status = sdk.KvxFeatureBoolGet(handle, addr, &flag);
    // "True" is also the one text that WriteBool takes as true, so a value read here can be
    // written back unchanged.
    if (status == KvxErrorSuccess) CopyToHostText(value, flag == 1 ? "True" : "False");
    return status;
}

// --- Writing: each writer reports its own failure and logs its success -------------------------

using ValueWriter = uint32_t (*)(const ChannelCall& call, const char* addr, const char* val);

// Reports a failed range query: a number is not written without its range.
bool RangeQueryFailed(const ChannelCall& call, const char* addr, const char* query, KvxError_t status) {
    // The query itself has already run as the caller's argument, so on false the caller's min and
    // max are filled in. True means the failure has been reported and the caller only has to
    // return 1.
    if (status == KvxErrorSuccess) return false;
    ReportFailure(call.errorText, "%s: ERROR. %s for feature '%s' failed. Reason=%s (%d).", call.label, query, addr,
                  StatusName(status), status);
    return true;
}

uint32_t WriteInt(const ChannelCall& call, const char* addr, const char* val) {
    const KvxHandle_t handle = call.entry.cameraHandle;
    // The C library's unsigned rules, then the bits taken as signed: "-5" is -5, "12abc" 12,
    // "abc" 0, and a text beyond the 64-bit range the largest value, that is -1.
    int64_t number = static_cast<int64_t>(std::strtoull(val, nullptr, 10));
    int64_t min = 0;
    int64_t max = 0;
    if (RangeQueryFailed(call, addr, "KvxFeatureIntRangeQuery",
                         call.sdk.KvxFeatureIntRangeQuery(handle, addr, &min, &max)))
        return 1;
    // Silently, and without regard to the increment.
    if (number < min) number = min;
    // With a range of 16 to 4096, "5" is written as 16 and "9000" as 4096, and the host still gets
    // success. From here on, number is the clamped value, which is also what the failure text and
    // the log show.
    if (number > max) number = max;
    const KvxError_t status = call.sdk.KvxFeatureIntSet(handle, addr, number);
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText,
                      "%s: ERROR. KvxFeatureIntSet for feature '%s' failed. Value=%llu. Reason=%s (%d).", call.label,
                      addr, static_cast<unsigned long long>(number), StatusName(status), status);
        return 1;
    }
    AdapterLog(__LINE__, "%s: '%s' set to '%d'\n", call.label, addr, static_cast<int>(number));  // 32 bits shown
    return 0;
}

uint32_t WriteFloat(const ChannelCall& call, const char* addr, const char* val) {
    const KvxHandle_t handle = call.entry.cameraHandle;
    // Text that does not start with a number parses as 0.0 and is then clamped like any other
    // value: with a range of 10 to 1000, "abc" writes 10.
    double number = std::atof(val);
    double min = 0.0;
    double max = 0.0;
    if (RangeQueryFailed(call, addr, "KvxFeatureFloatRangeQuery",
                         call.sdk.KvxFeatureFloatRangeQuery(handle, addr, &min, &max)))
        return 1;
    // Written so that a text parsed as not-a-number ends as the minimum, never reaching the SDK.
    number = min < number ? number : min;
    number = number < max ? number : max;
    const KvxError_t status = call.sdk.KvxFeatureFloatSet(handle, addr, number);
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText,
                      "%s: ERROR. KvxFeatureFloatSet for feature '%s' failed. Value=%f. Reason=%s (%d).", call.label,
                      addr, number, StatusName(status), status);
        return 1;
    }
    AdapterLog(__LINE__, "%s: KvxFeatureDataFloat: '%s' set to '%f'\n", call.label, addr, number);
    return 0;
}

// Enumeration entries and strings are passed on as the host wrote them.
uint32_t ConcludeTextWrite(const ChannelCall& call, const char* addr, const char* val, KvxError_t status,
                           const char* failed, const char* succeeded) {
    // The SDK write has already happened while the arguments were evaluated; this only turns its
    // status into the host's result. Both formats come from the caller and must fit the arguments
    // here: failed takes label, name, value, reason and numeric status in that order, succeeded
    // just the first three.
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText, failed, call.label, addr, val, StatusName(status), status);
        return 1;
    }
    AdapterLog(__LINE__, succeeded, call.label, addr, val);
    return 0;
}

uint32_t WriteEnum(const ChannelCall& call, const char* addr, const char* val) {
    // Not checked against the entry list: the camera decides.
    return ConcludeTextWrite(call, addr, val, call.sdk.KvxFeatureEnumSet(call.entry.cameraHandle, addr, val),
                             "%s: ERROR. KvxFeatureEnumSet for feature '%s' failed. Value='%s'. Reason=%s (%d).",
                             " %s: KvxFeatureDataEnum: '%s' set to '%s'\n");
}

uint32_t WriteString(const ChannelCall& call, const char* addr, const char* val) {
    return ConcludeTextWrite(call, addr, val, call.sdk.KvxFeatureStringSet(call.entry.cameraHandle, addr, val),
                             "%s: ERROR. KvxFeatureStringSet for feature '%s' failed. Value='%s'. Reason=%s (%d).",
                             "%s(): KvxFeatureDataString '%s' set to '%s'\n");
}

uint32_t WriteBool(const ChannelCall& call, const char* addr, const char* val) {
    // Exactly "True"; "true", "TRUE" and "1" all mean false.
    const KvxBool_t flag = std::strcmp(val, "True") == 0 ? 1 : 0;
    const KvxError_t status = call.sdk.KvxFeatureBoolSet(call.entry.cameraHandle, addr, flag);
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText,
                      "%s: ERROR. KvxFeatureDataBool for feature '%s' failed. Value='%d'. Reason=%s (%d).", call.label,
                      addr, flag, StatusName(status), status);
        return 1;
    }
    AdapterLog(__LINE__, "%s(): KvxFeatureDataBool '%s' set to '%s'\n", call.label, addr, val);
    return 0;
}

// The data types with a text form, with their names as the messages print them.
struct ValueType {
    // One row ties a recorded data type to its reader and writer. Both are called without a null
    // check, so a row needs the two of them.
    uint32_t featureDataType;
    const char* name;
    ValueReader read;
    ValueWriter write;
};

// KvxFeatureDataCommand is left out because it has no value to render or parse; both users of the
// table deal with it before they look here. Supporting another type takes a new row with its
// reader and writer, with no change to the dispatch.
constexpr ValueType kValueTypes[] = {
    {KvxFeatureDataInt, "KvxFeatureDataInt", ReadInt, WriteInt},
    {KvxFeatureDataFloat, "KvxFeatureDataFloat", ReadFloat, WriteFloat},
    {KvxFeatureDataEnum, "KvxFeatureDataEnum", ReadEnum, WriteEnum},
    {KvxFeatureDataString, "KvxFeatureDataString", ReadString, WriteString},
    {KvxFeatureDataBool, "KvxFeatureDataBool", ReadBool, WriteBool},
};

// Null means the recorded type has no row. The result points into the constant table, so it stays
// valid for good.
const ValueType* ValueTypeOf(const FeatureRecord& feature) {
    for (const ValueType& type : kValueTypes)
        if (type.featureDataType == feature.featureDataType) return &type;
    return nullptr;
}

}  // namespace

uint32_t ReadFeatureValue(const ChannelCall& call, const char* addr, char* value) {
    const FeatureRecord* feature = FindRequestedFeature(call, addr);
    if (!feature) return 1;
    if (feature->featureDataType == KvxFeatureDataCommand) return 0;  // nothing to read
    const ValueType* type = ValueTypeOf(*feature);
    if (!type) {
        ReportFailure(call.errorText, "%s: ERROR for feature '%s'. Unknown feature type=%d.", call.label, addr,
                      feature->featureDataType);
        return 1;
    }
    // The row was chosen by the type recorded at channel opening; the camera is not asked for the
    // type again. Apart from the string reader, a failing reader leaves the host's buffer as it
    // was.
    const KvxError_t status = type->read(call.sdk, call.entry.cameraHandle, addr, value);
    if (status == KvxErrorSuccess) return 0;
    ReportFailure(call.errorText, "%s: ERROR for feature '%s' [%s]. Reason=%s (%d).", call.label, addr, type->name,
                  StatusName(status), status);
    return 1;
}

uint32_t WriteFeatureValue(const ChannelCall& call, const char* addr, const char* val) {
    const FeatureRecord* feature = FindRequestedFeature(call, addr);
    if (!feature) return 1;
    // Both refusals leave errorText as it was.
    if (feature->featureDataType == KvxFeatureDataCommand) {
        AdapterLog(__LINE__, "%s: WARNING. KvxFeatureDataCommand called (unhandeled).\n", call.label);
        return 1;
    }
    const ValueType* type = ValueTypeOf(*feature);
    if (!type) {
        AdapterLog(__LINE__, "%s: WARNING. Unknown featureDataType (unhandeled).\n", call.label);
        return 1;
    }
    // The writer's result is the host's result, and nothing is reported here, since a second
    // report would replace the writer's more detailed text.
    return type->write(call, addr, val);
}

uint32_t ExecuteFeatureCommand(const ChannelCall& call, const char* addr) {
    // Only the presence of the name matters here; the recorded type is not looked at, so the SDK
    // decides whether the feature can be run.
    if (!FindRequestedFeature(call, addr)) return 1;
    const KvxHandle_t handle = call.entry.cameraHandle;
    const KvxError_t status = call.sdk.KvxFeatureCommandRun(handle, addr);
    if (status != KvxErrorSuccess) {
        ReportFailure(call.errorText, "%s: ERROR while executing command. ChannelID=%lld. Feature='%s'. Reason=%s (%d)",
                      call.label, static_cast<long long>(call.channelID), addr, StatusName(status), status);
        return 1;
    }
    AdapterLog(__LINE__, "%s: SUCCESS. ChannelID=%d. Feature='%s' executed.\n", call.label, call.index, addr);
    // The command has already been accepted, so running out of time is just logged and the host
    // still gets 0. The calling thread is held up for the duration of this wait.
    if (AwaitCommandDone(call.sdk, handle, addr, kCommandTimeoutMs) == CommandCompletion::kTimedOut)
        AdapterLog(__LINE__, "%s: ERROR. Timeout exceeded. ChannelID=%d. Feature='%s'.\n", call.label, call.index,
                   addr);
    return 0;
}

}  // namespace adapter
