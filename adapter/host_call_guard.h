// host_call_guard.h - keeps exceptions from crossing into the host.
#pragma once

#include <exception>

#include "diag/error_text.h"

namespace adapter {

// Runs body() and turns any exception into `failureResult` with an error text. Locks the body
// takes are released by their own guards before the exception arrives here.
template <typename Result, typename Body>
Result GuardHostCall(const char* label, char* errorText, Result failureResult, Body body) noexcept {
    try {
        try {
            return body();
        } catch (const std::exception& failure) {
            ReportFailure(errorText, "%s: ERROR. Unexpected failure: %s", label, failure.what());
        } catch (...) {
            ReportFailure(errorText, "%s: ERROR. Unexpected failure: %s", label, "unknown exception");
        }
    } catch (...) {
        // Even the report failed; the result alone has to tell the host.
    }
    return failureResult;
}

}  // namespace adapter
