// files_and_time_test.cpp - the shared log file and the time of day.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "test_support.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(OpenSharedTextFile, EmptiesTheFileAndSharesIt) {
    const std::string path = platform_test::TempPath("velmira-shared-", ".log");
    std::ofstream(path) << "old content that must go\n";

    FILE* log = platform::OpenSharedTextFile(path.c_str());
    ASSERT_NE(log, nullptr);
    std::fputs("first\nsecond\n", log);
    std::fflush(log);
    // Readable, and even appendable, by others while the adapter holds it: a user tails the log.
    EXPECT_EQ(ReadText(path), "first\nsecond\n");
    FILE* other = std::fopen(path.c_str(), "a");
    EXPECT_NE(other, nullptr);
    if (other) std::fclose(other);
    // Opened for reading too.
    std::rewind(log);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, log), nullptr);
    EXPECT_STREQ(line, "first\n");
    std::fclose(log);

    EXPECT_EQ(platform::OpenSharedTextFile(platform_test::TempPath("no-such-dir-", "").append("/x.log").c_str()),
              nullptr);
    std::filesystem::remove(path);
}

TEST(LocalTimeOfDay, AgreesWithTheCLibrary) {
    // Retried when a minute boundary falls between the two readings.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const platform::LocalTime now = platform::GetLocalTimeOfDay();
        const std::time_t after = std::time(nullptr);
        const std::tm local = *std::localtime(&before);
        if (before / 60 != after / 60) continue;
        EXPECT_EQ(now.hour, local.tm_hour);
        EXPECT_EQ(now.minute, local.tm_min);
        EXPECT_GE(now.second, 0);
        EXPECT_LE(now.second, 60);
        EXPECT_GE(now.millisecond, 0);
        EXPECT_LE(now.millisecond, 999);
        return;
    }
    ADD_FAILURE() << "three minute boundaries in a row";
}

TEST(ProcessIsTerminating, FalseWhileTheProcessRuns) { EXPECT_FALSE(platform::ProcessIsTerminating()); }

}  // namespace
