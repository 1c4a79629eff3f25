// test_support.h - small helpers shared by the platform layer's tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/support/support.h"
#include "tests/harness/exit_code.h"

namespace platform_test {

// A file beside the test program, spelled the way the system spells paths (Windows' loader
// wants backslashes).
inline std::string BesideExecutable(const std::string& fileName) {
    std::string dir = platform::ExecutableDirectory();
    const char separator = dir.find('\\') != std::string::npos ? '\\' : '/';
    if (!dir.empty() && dir.back() != separator) dir += separator;
    return dir + fileName;
}

// Distinct between the test processes that ctest runs side by side.
inline std::string UniqueName(const std::string& prefix) {
    std::random_device device;
    std::mt19937_64 generator((static_cast<uint64_t>(device()) << 32) ^ device() ^
                              static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return prefix + std::to_string(generator() % 1000000000000ULL);
}

inline std::string TempPath(const std::string& prefix, const std::string& suffix) {
    return (std::filesystem::temp_directory_path() / (UniqueName(prefix) + suffix)).string();
}

// Polls until the condition holds or the time is up; returns the condition's last answer.
template <typename Condition>
bool WaitFor(Condition condition, unsigned timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The child mode of this test program (see process_test.cpp): the action goes through the
// environment so that RunProcess's own argument passing can be tested separately.
constexpr const char* kChildActionVariable = "VELMIRA_PLATFORM_CHILD";
constexpr const char* kChildFileVariable = "VELMIRA_PLATFORM_CHILD_FILE";
constexpr const char* kChildFilter = "--gtest_filter=PlatformChild.Act";

// `run` is RunProcess or RunProcessUnelevated.
inline harness::ExitCode RunChild(const std::string& action, const std::string& file, const std::string& arguments,
                                  unsigned timeoutMs,
                                  platform::ProcessResult (*run)(const std::string&, const std::string&,
                                                                 unsigned) = platform::RunProcess) {
    platform::SetEnvironment(kChildActionVariable, action.c_str());
    platform::SetEnvironment(kChildFileVariable, file.empty() ? nullptr : file.c_str());
    const harness::ExitCode result = run(BesideExecutable(PLATFORM_TESTS_FILE), arguments, timeoutMs);
    platform::SetEnvironment(kChildActionVariable, nullptr);
    platform::SetEnvironment(kChildFileVariable, nullptr);
    return result;
}

inline bool InChildMode() {
    const char* action = std::getenv(kChildActionVariable);
    return action && *action;
}

}  // namespace platform_test
