// run_failure.h - how a zikhost run ends when it cannot do what was asked, and its exit codes.
#pragma once

#include <stdexcept>

namespace zikhost {

constexpr int kExitSuccess = 0;
constexpr int kExitAdapterFailure = 1;
constexpr int kExitUsage = 2;

// The adapter, or the camera SDK behind it, reported a failure: exit code 1.
struct AdapterFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The user asked for something that cannot be (an unknown channel, a malformed value): exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace zikhost
