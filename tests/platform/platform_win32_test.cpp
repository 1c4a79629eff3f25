// platform_win32_test.cpp - what only the Windows side has: CR LF logs, the public documents
// folder and the loader's shutdown flag.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "test_support.h"

namespace {

// Checks Windows behaviour of the platform layer: line ends in the log, the documents folder, and
// the termination flag while libraries unload at exit. ReadFile opens in binary mode because a
// text stream would turn CR LF back into a line feed and hide the difference.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(OpenSharedTextFile, WritesCrLfLineEnds) {
    const std::string path = platform_test::TempPath("velmira-shared-", ".log");
    FILE* log = platform::OpenSharedTextFile(path.c_str());
    ASSERT_NE(log, nullptr);
    std::fputs("a\nb\n", log);
    std::fclose(log);
    EXPECT_EQ(ReadFile(path), "a\r\nb\r\n");
    std::filesystem::remove(path);
}

TEST(CommonDocumentsFolder, IsAnExistingFolder) {
    std::string folder;
    // Zero and positive statuses count as success, as with an HRESULT.
    EXPECT_GE(platform::CommonDocumentsFolder(folder), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
}

TEST(ProcessIsTerminating, TrueWhenLibrariesUnloadAtExit) {
    if (platform_test::InChildMode()) GTEST_SKIP();
    const std::string report = platform_test::TempPath("velmira-exit-", ".txt");
    // The flag is read inside an exiting child, so its value comes back through the report file.
    ASSERT_EQ(platform_test::RunChild("probe-at-exit", report, platform_test::kChildFilter, 60000), 0);
    EXPECT_EQ(ReadFile(report), "terminating=1\n");
    std::filesystem::remove(report);
}

}  // namespace
