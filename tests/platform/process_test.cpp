// process_test.cpp - RunProcess, ExecutableDirectory and SetEnvironment, with this program as
// its own child.
//
// The child is this test program started with a filter that selects PlatformChild.Act; what it
// does comes from VELMIRA_PLATFORM_CHILD, set with SetEnvironment, so every child run also shows
// that the environment reaches a started program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/support/support.h"
#include "test_support.h"

namespace {

using platform_test::kChildFilter;
using platform_test::RunChild;

using ProbeReportAtUnload = void (*)(const char*);

TEST(PlatformChild, Act) {
    const char* action = std::getenv(platform_test::kChildActionVariable);
    if (!action || !*action) GTEST_SKIP() << "only runs as the child of the RunProcess tests";
    const char* file = std::getenv(platform_test::kChildFileVariable);
    const std::string what(action);
    std::fflush(nullptr);
    if (what.rfind("exit:", 0) == 0) std::exit(std::atoi(what.c_str() + 5));
    if (what == "print") {
        std::fputs("to the output\n", stdout);
        std::fputs("to the error stream\n", stderr);
        std::exit(0);
    }
    if (what.rfind("sleep-then-mark:", 0) == 0) {
        platform::SleepMilliseconds(static_cast<unsigned>(std::atoi(what.c_str() + 16)));
        if (file) std::ofstream(file) << "still alive\n";
        std::exit(0);
    }
    if (what == "crash") {
        // A write into the first page, which no program maps, through a pointer the compiler
        // cannot see through (and that the undefined-behaviour sanitizer does not take for null).
        int* volatile target = reinterpret_cast<int*>(static_cast<std::uintptr_t>(64));
        *target = 1;
    }
    if (what == "report-elevation" && file) {
        const bool elevated = platform::QueryProcessElevation() == platform::Elevation::kElevated;
        std::ofstream(file) << (elevated ? "elevated\n" : "not elevated\n");
        std::exit(0);
    }
    if (what == "probe-at-exit" && file) {
        // Loaded and never freed: the library goes when the process ends.
        platform::ModuleHandle probe =
            platform::LoadLibraryPlain(platform_test::BesideExecutable(THREAD_PROBE_FILE).c_str());
        auto report = reinterpret_cast<ProbeReportAtUnload>(platform::FindSymbol(probe, "ProbeReportAtUnload"));
        if (!report) std::exit(3);
        report(file);
        std::exit(0);
    }
    std::exit(99);
}

class RunProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // A child that lost its arguments would run every test; it must not start children again.
        if (platform_test::InChildMode()) GTEST_SKIP();
    }
};

TEST_F(RunProcess, ReturnsTheExitCodeAndPassesTheArguments) {
    struct Row {
        const char* action;
        std::string arguments;
        int expected;
    };
    const Row rows[] = {
        {"exit:7", kChildFilter, 7},
        {"exit:0", kChildFilter, 0},
        {"exit:7", std::string("  ") + kChildFilter + "   ", 7},
        // The filter selects nothing, so the child ends normally without acting: had the
        // arguments not arrived, it would have run PlatformChild.Act and ended with 7.
        {"exit:7", "--gtest_filter=NoSuchSuite.*", 0},
        {"exit:7", std::string("--gtest_also_run_disabled_tests ") + kChildFilter, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action + std::string(" with [") + row.arguments + "]");
        EXPECT_EQ(RunChild(row.action, std::string(), row.arguments, 60000), row.expected);
    }
}

TEST_F(RunProcess, StopsTheChildAtTheTimeout) {
    const std::string marker = platform_test::TempPath("velmira-child-", ".txt");
    EXPECT_EQ(RunChild("sleep-then-mark:1500", marker, kChildFilter, 200), -2);
    // Had it been left running, it would write its mark after its sleep.
    platform::SleepMilliseconds(2500);
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::error_code ec;
    std::filesystem::remove(marker, ec);
}

TEST_F(RunProcess, WritesTheChildsStreamsIntoTheFilesGiven) {
    const std::string output = platform_test::TempPath("velmira-child-out-", ".txt");
    const std::string error = platform_test::TempPath("velmira-child-err-", ".txt");
    std::ofstream(output) << "an older content that must go\n";
    platform::SetEnvironment(platform_test::kChildActionVariable, "print");
    const harness::ExitCode result = platform::RunProcessWithOutput(
        platform_test::BesideExecutable(PLATFORM_TESTS_FILE), kChildFilter, 60000, {output, error});
    platform::SetEnvironment(platform_test::kChildActionVariable, nullptr);
    EXPECT_EQ(result, 0);
    auto contents = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // gtest's own report goes to the output too; the child's lines must be there, each in its file.
    EXPECT_NE(contents(output).find("to the output"), std::string::npos);
    EXPECT_EQ(contents(output).find("older content"), std::string::npos);
    EXPECT_EQ(contents(output).find("to the error stream"), std::string::npos);
    EXPECT_NE(contents(error).find("to the error stream"), std::string::npos);
    std::error_code ec;
    std::filesystem::remove(output, ec);
    std::filesystem::remove(error, ec);
}

// -1 and the system's reason: the step that failed, the program's name and the system's error
// number, 2 on both systems for a file that is not there (ENOENT, ERROR_FILE_NOT_FOUND).
TEST_F(RunProcess, WhatCannotStartIsMinusOneWithTheSystemsReason) {
    const std::string missing = platform_test::BesideExecutable("velmira-no-such-program-4711");
    const std::string unwritable = platform_test::BesideExecutable("velmira-no-such-folder-4711/output.txt");
    struct Row {
        std::string program;
        platform::ProcessOutputFiles files;
        std::string named;  // in the reason
        std::string ending;
    };
    const Row rows[] = {
        {"velmira-no-such-program-4711", {}, "velmira-no-such-program-4711", " 2)"},  // searched on the path
        {missing, {}, missing, " 2)"},
        {"", {}, "no program", ""},
        // Not started rather than writing into this process's streams.
        {platform_test::BesideExecutable(PLATFORM_TESTS_FILE), {unwritable, ""}, "(\"", ")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("[" + row.program + "]");
        const platform::ProcessResult result =
            platform::RunProcessWithOutput(row.program, kChildFilter, 5000, row.files);
        EXPECT_EQ(result.exitCode, -1) << result.reason;
        EXPECT_NE(result.reason.find(row.named), std::string::npos) << result.reason;
        EXPECT_GE(result.reason.size(), row.ending.size());
        EXPECT_EQ(result.reason.substr(result.reason.size() - std::min(result.reason.size(), row.ending.size())),
                  row.ending)
            << result.reason;
    }
    std::string failure;
    EXPECT_EQ(platform::StartProcess(missing, "", {}, &failure), nullptr);
    EXPECT_NE(failure.find(missing), std::string::npos) << failure;
    const platform::ProcessResult notStarted = platform::WaitForProcess(nullptr, 0);
    EXPECT_EQ(notStarted.exitCode, -1);
    EXPECT_NE(notStarted.reason.find("not started"), std::string::npos) << notStarted.reason;
}

// A program that ended by a signal (POSIX) or an unhandled exception (Windows) is named so, as is
// one stopped at its time-out; a program's own exit code comes without a reason.
TEST_F(RunProcess, AnEndThatIsNotTheProgramsOwnSaysWhatEndedIt) {
    const std::string output = platform_test::TempPath("velmira-crash-out-", ".txt");
    const std::string error = platform_test::TempPath("velmira-crash-err-", ".txt");
    platform::SetEnvironment(platform_test::kChildActionVariable, "crash");
    // The system's own end for the access violation, not AddressSanitizer's report and exit.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string sanitizerOptions = sanitizer ? sanitizer : "";
    platform::SetEnvironment("ASAN_OPTIONS", (sanitizerOptions + ":handle_segv=0").c_str());
    // Into files: Wine's debugger writes its backtrace beside the program's output.
    const harness::ExitCode crashed = platform::RunProcessWithOutput(
        platform_test::BesideExecutable(PLATFORM_TESTS_FILE), kChildFilter, 60000, {output, error});
    platform::SetEnvironment("ASAN_OPTIONS", sanitizer ? sanitizerOptions.c_str() : nullptr);
    platform::SetEnvironment(platform_test::kChildActionVariable, nullptr);
    EXPECT_TRUE(crashed.reason.find("ended by signal 11 (SIGSEGV)") != std::string::npos ||
                crashed.reason.find("ended by exception 0xC0000005 (STATUS_ACCESS_VIOLATION)") != std::string::npos)
        << crashed;
    const harness::ExitCode stopped = RunChild("sleep-then-mark:1500", std::string(), kChildFilter, 200);
    EXPECT_EQ(stopped, -2);
    EXPECT_NE(stopped.reason.find("time-out of 200 ms"), std::string::npos) << stopped;
    EXPECT_EQ(RunChild("exit:7", std::string(), kChildFilter, 60000).reason, "") << "the program's own exit code";
    std::error_code ec;
    std::filesystem::remove(output, ec);
    std::filesystem::remove(error, ec);
}

TEST_F(RunProcess, UnelevatedChildOfAnElevatedProcessIsNotElevated) {
    const std::string report = platform_test::TempPath("velmira-elevation-", ".txt");
    const harness::ExitCode result =
        RunChild("report-elevation", report, kChildFilter, 60000, platform::RunProcessUnelevated);
    if (platform::QueryProcessElevation() != platform::Elevation::kElevated) {
        EXPECT_EQ(result, -3) << "nothing to drop";
        return;
    }
    ASSERT_EQ(result, 0);
    std::ifstream in(report);
    std::string answer;
    std::getline(in, answer);
    EXPECT_EQ(answer, "not elevated");
    EXPECT_EQ(RunChild("exit:7", std::string(), kChildFilter, 60000, platform::RunProcessUnelevated), 7)
        << "arguments and exit code pass as with RunProcess";
    in.close();
    std::error_code ec;
    std::filesystem::remove(report, ec);
}

TEST(ProcessImagePath, IsThisProgramsFullPath) {
    EXPECT_EQ(platform::ProcessImagePath(), platform_test::BesideExecutable(PLATFORM_TESTS_FILE));
}

TEST(ExecutableDirectory, HoldsThisProgram) {
    const std::string dir = platform::ExecutableDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_NE(dir.back(), '/') << dir;
    EXPECT_NE(dir.back(), '\\') << dir;
    EXPECT_TRUE(std::filesystem::is_regular_file(platform_test::BesideExecutable(PLATFORM_TESTS_FILE))) << dir;
}

TEST(SetEnvironment, SetsAndRemoves) {
    const char* name = "VELMIRA_PLATFORM_TEST_VARIABLE";
    platform::SetEnvironment(name, "a value with spaces");
    ASSERT_NE(std::getenv(name), nullptr);
    EXPECT_STREQ(std::getenv(name), "a value with spaces");
    platform::SetEnvironment(name, "second");
    EXPECT_STREQ(std::getenv(name), "second");
    platform::SetEnvironment(name, nullptr);
    EXPECT_EQ(std::getenv(name), nullptr);
}

}  // namespace
