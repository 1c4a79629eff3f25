// callback_prologue.cpp - the checks every host callback makes before its own steps.
#include "adapter/callback_prologue.h"

#include "diag/error_text.h"

namespace adapter {

namespace prologue_detail {

Admission Admit(const CallbackSpec& spec, char* errorText, int64_t channelID,
                std::initializer_list<HostPointer> pointers, uint32_t& index) {
    for (const HostPointer& argument : pointers) {
        if (argument.pointer) continue;
        ReportFailure(errorText, "%s: ERROR. Invalid %s pointer.", spec.label, argument.what);
        return Admission::kNullPointer;
    }
    // A session has both bindings and the table, or there is none.
    if (!g_session) {
        if (spec.invalidClassPointer) ReportFailure(errorText, spec.invalidClassPointer, spec.label);
        return Admission::kRefused;
    }
    const CAdapterData& table = g_session->Table();
    if (!table.IsValidChannel(channelID)) {
        if (spec.invalidChannel)
            ReportFailure(errorText, spec.invalidChannel, spec.label, static_cast<long long>(channelID), table.count);
        return Admission::kRefused;
    }
    index = static_cast<uint32_t>(channelID);
    return Admission::kAdmitted;
}
}  // namespace prologue_detail

}  // namespace adapter
