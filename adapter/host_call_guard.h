// host_call_guard.h - keeps exceptions from crossing into the host.
#pragma once

#include <exception>

#include "adapter/error_text.h"
#include "adapter/host/video_channel_descriptor.h"
#include "diag/adapter_log.h"

// Reports a failure that surfaced as an exception (allocation, mutex or file-system errors).
inline void ReportUnexpectedFailure(char* errorText, const char* label, const char* what) {
    FormatErrorText(errorText, kHostTextSize, "%s: ERROR. Unexpected failure: %s", label, what);
    if (errorText) AdapterLog(__LINE__, "%s\n", errorText);
}

// Runs body() and turns any exception into `failureResult` with an error text. Locks the body
// takes are released by their own guards before the exception arrives here.
template <typename Result, typename Body>
Result GuardHostCall(const char* label, char* errorText, Result failureResult, Body body) noexcept {
    try {
        try {
            return body();
        } catch (const std::exception& failure) {
            ReportUnexpectedFailure(errorText, label, failure.what());
        } catch (...) {
            ReportUnexpectedFailure(errorText, label, "unknown exception");
        }
    } catch (...) {
        // Even the report failed; the result alone has to tell the host.
    }
    return failureResult;
}
