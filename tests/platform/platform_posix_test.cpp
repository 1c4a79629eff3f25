// platform_posix_test.cpp - what only the POSIX side has: the registry file and folder choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/support/registry_edit.h"
#include "platform/support/support.h"
#include "test_support.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Keeps an environment variable as it was before the test.
class SavedVariable {
public:
    // The value is copied because the pointer from getenv may no longer be valid once the variable
    // is changed.
    explicit SavedVariable(const char* name) : name_(name) {
        const char* value = std::getenv(name);
        had_ = value != nullptr;
        if (had_) value_ = value;
    }
    // A null value removes the variable, so one that was unset before the test does not come back
    // as an empty one.
    ~SavedVariable() { platform::SetEnvironment(name_, had_ ? value_.c_str() : nullptr); }

private:
    // Only the pointer is kept, so the name must outlive this object; the callers here pass string
    // literals.
    const char* name_;
    bool had_ = false;
    std::string value_;
};

class RegistryFile : public ::testing::Test {
protected:
    // The members are built before SetUp runs, so saved_ has already read the old value when the
    // variable is pointed at the temporary file.
    void SetUp() override { platform::SetEnvironment("VELMIRA_REGISTRY_FILE", path_.c_str()); }
    void TearDown() override {
        std::error_code ec;
        // The error code overload does not throw when the file is already gone, as after
        // EveryOpenReadsTheFileAnew.
        std::filesystem::remove(path_, ec);
    }
    // Opens the key only for its status and closes it again at once, so callers have no key to
    // release.
    long OpenStatus(const char* subKey) {
        platform::RegistryKey* key = nullptr;
        const long status = platform::RegistryOpen(subKey, &key);
        if (status == platform::kErrorSuccess) platform::RegistryClose(key);
        return status;
    }
    SavedVariable saved_{"VELMIRA_REGISTRY_FILE"};
    std::string path_ = platform_test::TempPath("velmira-registry-", ".reg");
};

TEST_F(RegistryFile, NoVariableOrNoFileMeansNoKeys) {
    EXPECT_EQ(OpenStatus("SOFTWARE"), platform::kErrorFileNotFound);  // file absent
    EXPECT_EQ(OpenStatus(""), platform::kErrorFileNotFound);
    WriteFile(path_, "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n");
    EXPECT_EQ(OpenStatus("SOFTWARE"), platform::kErrorSuccess);
    // The file still holds the SOFTWARE key here, so the failure can only come from the empty
    // variable.
    platform::SetEnvironment("VELMIRA_REGISTRY_FILE", "");
    EXPECT_EQ(OpenStatus("SOFTWARE"), platform::kErrorFileNotFound);
    platform::SetEnvironment("VELMIRA_REGISTRY_FILE", nullptr);
    EXPECT_EQ(OpenStatus("SOFTWARE"), platform::kErrorFileNotFound);
}

TEST_F(RegistryFile, EveryOpenReadsTheFileAnew) {
    const char* key = "SOFTWARE\\velmira\\ZIK\\AdapterKorvex";
    WriteFile(path_,
              "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\velmira\\ZIK\\AdapterKorvex]\n"
              "\"EnableLog\"=dword:00000001\n");
    platform::RegistryKey* first = nullptr;
    ASSERT_EQ(platform::RegistryOpen(key, &first), platform::kErrorSuccess);

    WriteFile(path_,
              "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\velmira\\ZIK\\AdapterKorvex]\n"
              "\"EnableLog\"=dword:00000000\n");
    platform::RegistryKey* second = nullptr;
    ASSERT_EQ(platform::RegistryOpen(key, &second), platform::kErrorSuccess);
    // 99 is neither of the values the file ever holds, so a query that reports success without
    // writing its result is noticed.
    uint32_t value = 99;
    uint32_t size = sizeof value;
    EXPECT_EQ(platform::RegistryQueryValue(second, "EnableLog", &value, &size), platform::kErrorSuccess);
    EXPECT_EQ(value, 0u);
    // A key opened before keeps what it read.
    size = sizeof value;
    EXPECT_EQ(platform::RegistryQueryValue(first, "EnableLog", &value, &size), platform::kErrorSuccess);
    EXPECT_EQ(value, 1u);
    platform::RegistryClose(first);
    platform::RegistryClose(second);

    std::filesystem::remove(path_);
    EXPECT_EQ(OpenStatus(key), platform::kErrorFileNotFound);
}

TEST_F(RegistryFile, ABrokenFileIsReportedAndNeverOverwritten) {
    const std::string broken = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=dword:nope\n";
    WriteFile(path_, broken);
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenStatus("A"), 1009);  // ERROR_BADDB
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("line 3"), std::string::npos) << said;
    // An edit must refuse a file it cannot parse, since writing it back would lose what it did not
    // understand.
    EXPECT_FALSE(platform::RegistrySetDword("A", "w", 1));
    EXPECT_FALSE(platform::RegistryDeleteTree("A"));
    EXPECT_EQ(ReadFile(path_), broken);
}

TEST_F(RegistryFile, EditsKeepTheFileReadableAndHandWrittenContent) {
    // The input starts with a UTF-8 byte order mark and has CR LF line ends; the checks below
    // expect the edited file to have neither.
    WriteFile(path_,
              "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"Kept\"=\"yes\"\r\n");
    ASSERT_TRUE(platform::RegistrySetDword("SOFTWARE\\velmira\\ZIK\\AdapterKorvex", "EnableLog", 1));
    ASSERT_TRUE(platform::RegistrySetString("SOFTWARE\\velmira\\ZIK\\AdapterKorvex", "Name", "x"));
    const std::string text = ReadFile(path_);
    // With position 0, rfind can match only at the very start, so a byte order mark left in front
    // would give npos.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u) << text;
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"Kept\"=\"yes\"\n"), std::string::npos) << text;
    // Both values must follow one key header in the order they were set: the second edit extends
    // the section and does not add another.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\velmira\\ZIK\\AdapterKorvex]\n"
                        "\"EnableLog\"=dword:00000001\n\"Name\"=\"x\"\n"),
              std::string::npos)
        << text;
    // Removing a tree removes that tree only.
    ASSERT_TRUE(platform::RegistryDeleteTree("SOFTWARE\\velmira"));
    EXPECT_EQ(OpenStatus("SOFTWARE\\velmira"), platform::kErrorFileNotFound);
    EXPECT_EQ(OpenStatus("SOFTWARE\\Other"), platform::kErrorSuccess);
}

TEST(CommonDocumentsFolder, FromTheVariableElseHome) {
    SavedVariable documents("VELMIRA_COMMON_DOCUMENTS");
    SavedVariable home("HOME");
    struct Row {
        const char* documents;
        const char* home;
        long status;
        // Null means the call fails and must leave the caller's string as it was.
        const char* folder;
    };
    // An empty variable counts as unset: with HOME as /home/u, both the second and the third row
    // give /home/u/Documents.
    const Row rows[] = {
        {"/srv/public docs", "/home/u", 0, "/srv/public docs"},
        {"", "/home/u", 0, "/home/u/Documents"},
        {nullptr, "/home/u", 0, "/home/u/Documents"},
        {nullptr, nullptr, -1, nullptr},
        {nullptr, "", -1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.documents ? row.documents : "(unset)") + " / " +
                     (row.home ? row.home : "(unset)"));
        platform::SetEnvironment("VELMIRA_COMMON_DOCUMENTS", row.documents);
        platform::SetEnvironment("HOME", row.home);
        std::string folder = "unchanged";
        EXPECT_EQ(platform::CommonDocumentsFolder(folder), row.status);
        EXPECT_EQ(folder, row.folder ? row.folder : "unchanged");
    }
}

TEST(OpenSharedTextFile, WritesLineFeedsAsTheyAre) {
    const std::string path = platform_test::TempPath("velmira-shared-", ".log");
    FILE* log = platform::OpenSharedTextFile(path.c_str());
    ASSERT_NE(log, nullptr);
    std::fputs("a\nb\n", log);
    std::fclose(log);
    // ReadFile opens in binary mode, so an added carriage return would show up in the comparison.
    EXPECT_EQ(ReadFile(path), "a\nb\n");
    std::filesystem::remove(path);
}

TEST(ProcessIsTerminating, StaysFalseWhenLibrariesUnloadAtExit) {
    // The child runs this same program; skipping here keeps it from starting a child of its own.
    if (platform_test::InChildMode()) GTEST_SKIP();
    const std::string report = platform_test::TempPath("velmira-exit-", ".txt");
    // The child loads the probe library, hands it the report path and exits without freeing it, so
    // the report is written while the process ends. Exit code 0 shows that the probe was found, as
    // the child ends with 3 otherwise.
    ASSERT_EQ(platform_test::RunChild("probe-at-exit", report, platform_test::kChildFilter, 60000), 0);
    EXPECT_EQ(ReadFile(report), "terminating=0\n");
    std::filesystem::remove(report);
}

}  // namespace
