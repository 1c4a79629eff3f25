// The elevation check's answers, and its two messages that end without a line end.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "diag/adapter_log.h"
#include "diag/environment_report.h"
#include "tests/harness/host_harness.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

struct AnswerRow {
    platform::Elevation answer;
    bool elevated;
    const char* logged;
};

TEST(IsElevated, OnlyAnElevatedTokenCountsAndAMissingAnswerIsLoggedInTheSameLine) {
    const AnswerRow rows[] = {
        {platform::Elevation::kElevated, true, ""},
        {platform::Elevation::kNotElevated, false, ""},
        {platform::Elevation::kTokenNotOpened, false, "isProcessRunningAsAdmin: Failed to open process token"},
        {platform::Elevation::kElevationNotRead, false, "isProcessRunningAsAdmin: Failed to get token elevation"},
    };
    const std::regex prefix(R"(\[\d\d:\d\d:\d\d:\d\d\d L\d{5}\] )");
    for (const AnswerRow& row : rows) {
        SCOPED_TRACE(row.logged);
        harness::TestEnvironment env;
        InitLog();
        EXPECT_EQ(IsElevated(row.answer), row.elevated);
        AdapterLog(__LINE__, "next\n");
        CloseLog();
        // The entry that follows continues the message's line.
        std::string lines = std::regex_replace(env.RawLog(), prefix, "");
        lines = std::regex_replace(lines, std::regex("\r\n"), "\n");
        EXPECT_EQ(lines, std::string(row.logged) + "next\n");
    }
}

}  // namespace
