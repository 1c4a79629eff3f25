// exit_code.h - a started program's exit code as the tests compare it: a number, printed with the
// system's reason whenever there is one, so that an expectation on it that fails says why the
// program did not end as expected (not started, a failed wait, a signal or an exception).
#pragma once

#include <ostream>
#include <string>

#include "platform/support/support.h"

namespace harness {

struct ExitCode {
    ExitCode() = default;
    // Implicit, so that a test compares what RunProcess returned as it compares a number.
    ExitCode(const platform::ProcessResult& result)  // NOLINT(google-explicit-constructor)
        : value(result.exitCode), reason(result.reason) {}
    int value = -1;
    std::string reason;
};

inline bool operator==(const ExitCode& code, int value) { return code.value == value; }
inline bool operator!=(const ExitCode& code, int value) { return code.value != value; }
inline bool operator==(int value, const ExitCode& code) { return code.value == value; }
inline bool operator!=(int value, const ExitCode& code) { return code.value != value; }

// gtest prints a value that fails an expectation with this.
inline std::ostream& operator<<(std::ostream& out, const ExitCode& code) {
    out << code.value;
    if (!code.reason.empty()) out << " (" << code.reason << ")";
    return out;
}

}  // namespace harness
