// registry_test.cpp - HKEY_LOCAL_MACHINE through platform.h, set up with registry_edit.h.
//
// The same cases run against the real registry under Wine and against the .reg file on Linux,
// so any difference between the emulation and Win32 shows up as a failure on one side. Sub-keys
// and values are made in alphabetical order: Wine lists them sorted, the file in its own order.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/support/registry_edit.h"
#include "platform/support/support.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the registry functions of platform.h by writing through the edit helpers and reading back
// through open, query and enumerate calls. Each test works under a key of its own: SetUp picks its
// name and a file path, Path builds names below it, and TearDown deletes the tree and proves it
// gone. A test writes first, then opens a handle with Open, compares sizes, types, bytes and
// status codes, and closes the handle itself. Sizes are passed in as capacity and come back as
// length, so they are set again before a buffer is reused.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Only read off Windows; there the tests use the real registry under a key of their own.
        file_ = platform_test::TempPath("velmira-registry-", ".reg");
        platform::SetEnvironment("VELMIRA_REGISTRY_FILE", file_.c_str());
        base_ = platform_test::UniqueName("SOFTWARE\\velmira-test\\run");
    }

    // The tree is deleted while the variable still names this test's file; the file and the
    // variable go last. A test that has already removed its keys passes too, as deleting a missing
    // key succeeds.
    void TearDown() override {
        EXPECT_TRUE(platform::RegistryDeleteTree(base_.c_str()));
        platform::RegistryKey* key = nullptr;
        EXPECT_EQ(platform::RegistryOpen(base_.c_str(), &key), platform::kErrorFileNotFound);
        // With an error code the removal doesn't throw when there is no file, as on Windows, where
        // the variable isn't read.
        std::error_code ec;
        std::filesystem::remove(file_, ec);
        platform::SetEnvironment("VELMIRA_REGISTRY_FILE", nullptr);
    }

    // An empty child gives the base key without a trailing backslash. A child may span levels,
    // such as "Outer\\Inner".
    std::string Path(const std::string& child = std::string()) const {
        return child.empty() ? base_ : base_ + "\\" + child;
    }

    // Opens the key or fails the test; closed by the caller.
    platform::RegistryKey* Open(const std::string& path) {
        platform::RegistryKey* key = nullptr;
        const long status = platform::RegistryOpen(path.c_str(), &key);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns a pointer. The test goes on after a failure, so callers must check
        // for null.
        EXPECT_EQ(status, platform::kErrorSuccess) << path;
        return status == platform::kErrorSuccess ? key : nullptr;
    }

    std::string file_;
    std::string base_;
};

// An expected value with its raw bytes. The type is compared only through enumeration, as
// RegistryQueryValue doesn't report one.
struct ValueRow {
    const char* name;
    uint32_t type;
    Bytes data;
};

TEST_F(Registry, ValuesReadBackAsWritten) {
    const uint8_t blob[] = {0x00, 0xff, 0x10, 0x00};
    const std::string key = Path();
    // A null name writes the key's default value, which reads back under the empty name in the
    // first row.
    ASSERT_TRUE(platform::RegistrySetString(key.c_str(), nullptr, "default"));
    // The top bit is set and the bytes differ, so a sign or byte order mistake shows: the stored
    // form is 0a 00 00 80.
    ASSERT_TRUE(platform::RegistrySetDword(key.c_str(), "a-dword", 0x8000000a));
    ASSERT_TRUE(platform::RegistrySetQword(key.c_str(), "b-qword", 0x0102030405060708ULL));
    // Backslashes and quotes have to be escaped in a .reg file, so this string tests that they
    // survive the round trip.
    ASSERT_TRUE(platform::RegistrySetString(key.c_str(), "c-string", "C:\\Program Files\\\"x\""));
    ASSERT_TRUE(platform::RegistrySetString(key.c_str(), "d-empty-string", ""));
    ASSERT_TRUE(platform::RegistrySetBinary(key.c_str(), "e-binary", blob, sizeof blob));
    ASSERT_TRUE(platform::RegistrySetBinary(key.c_str(), "f-empty-binary", nullptr, 0));
    // Any type with exactly its bytes: Windows would count in a terminator when a zero follows.
    const uint8_t shortDword[] = {7, 0};
    ASSERT_TRUE(platform::RegistrySetValue(key.c_str(), "g-unterminated", platform::kRegSz, "abc", 3));
    // The count is in bytes and decides whether the terminator is stored: 4 for "%X%" includes it,
    // while 3 for "abc" above leaves it out. The percent signs must come back unexpanded.
    ASSERT_TRUE(platform::RegistrySetValue(key.c_str(), "h-expand", platform::kRegExpandSz, "%X%", 4));
    ASSERT_TRUE(platform::RegistrySetValue(key.c_str(), "i-short-dword", platform::kRegDword, shortDword, 2));

    const std::string path = "C:\\Program Files\\\"x\"";
    // The rows stand in the order of writing, which is also alphabetical, because the loop below
    // matches them to enumeration indexes.
    const ValueRow rows[] = {
        {"", platform::kRegSz, {'d', 'e', 'f', 'a', 'u', 'l', 't', 0}},
        {"a-dword", platform::kRegDword, {0x0a, 0, 0, 0x80}},
        {"b-qword", platform::kRegQword, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"c-string", platform::kRegSz, Bytes(path.c_str(), path.c_str() + path.size() + 1)},
        {"d-empty-string", platform::kRegSz, {0}},
        {"e-binary", platform::kRegBinary, Bytes(blob, blob + sizeof blob)},
        {"f-empty-binary", platform::kRegBinary, {}},
        {"g-unterminated", platform::kRegSz, {'a', 'b', 'c'}},
        {"h-expand", platform::kRegExpandSz, {'%', 'X', '%', 0}},
        {"i-short-dword", platform::kRegDword, {7, 0}},
    };
    platform::RegistryKey* opened = Open(key);
    ASSERT_NE(opened, nullptr);
    // Kept outside the loop so that it ends at 10, one past the last value, for the final check.
    uint32_t index = 0;
    for (const ValueRow& row : rows) {
        SCOPED_TRACE(row.name);
        uint8_t data[64];
        // The filler keeps an unwritten buffer from passing: the empty string expects a single 0
        // byte and would show 0xcc instead.
        std::memset(data, 0xcc, sizeof data);
        uint32_t size = sizeof data;
        EXPECT_EQ(platform::RegistryQueryValue(opened, row.name, data, &size), platform::kErrorSuccess);
        EXPECT_EQ(Bytes(data, data + size), row.data);

        char name[64];
        uint32_t nameSize = sizeof name;
        uint32_t type = 0;
        // The query has cut size down to the value's length, 4 for the dword, so the full capacity
        // is restored before enumerating.
        size = sizeof data;
        ASSERT_EQ(platform::RegistryEnumValue(opened, index++, name, &nameSize, &type, data, &size),
                  platform::kErrorSuccess);
        EXPECT_STREQ(name, row.name);
        // The capacity passed in counts the terminator, but the length returned doesn't: "a-dword"
        // gives 7.
        EXPECT_EQ(nameSize, std::strlen(row.name));
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(Bytes(data, data + size), row.data);
    }
    char name[64];
    uint32_t nameSize = sizeof name;
    EXPECT_EQ(platform::RegistryEnumValue(opened, index, name, &nameSize, nullptr, nullptr, nullptr),
              platform::kErrorNoMoreItems);
    platform::RegistryClose(opened);
}

TEST_F(Registry, SmallBuffersAndMissingValues) {
    const std::string key = Path();
    ASSERT_TRUE(platform::RegistrySetDword(key.c_str(), "Number", 7));
    ASSERT_TRUE(platform::RegistrySetString(key.c_str(), "Text", "abc"));
    platform::RegistryKey* opened = Open(key);
    ASSERT_NE(opened, nullptr);

    char text[8] = {};
    uint32_t size = 3;  // one short: the terminator counts
    EXPECT_EQ(platform::RegistryQueryValue(opened, "Text", text, &size), platform::kErrorMoreData);
    EXPECT_EQ(size, 4u);
    size = 0;
    // Without a buffer the call only asks for the size, so a capacity of 0 is a success and not
    // kErrorMoreData.
    EXPECT_EQ(platform::RegistryQueryValue(opened, "Text", nullptr, &size), platform::kErrorSuccess);
    EXPECT_EQ(size, 4u);
    size = 4;
    // Exactly 4 bytes are enough for "abc" and its terminator, and the name matches in another
    // case.
    EXPECT_EQ(platform::RegistryQueryValue(opened, "TEXT", text, &size), platform::kErrorSuccess);
    EXPECT_STREQ(text, "abc");

    uint32_t number = 0;
    size = sizeof number;
    EXPECT_EQ(platform::RegistryQueryValue(opened, "number", &number, &size), platform::kErrorSuccess);
    EXPECT_EQ(number, 7u);
    size = sizeof number;
    EXPECT_EQ(platform::RegistryQueryValue(opened, "Nothing", &number, &size), platform::kErrorFileNotFound);

    // Enumerated data that does not fit still tells its type and size.
    char name[16];
    uint32_t nameSize = sizeof name;
    uint32_t type = 0;
    uint8_t small[2];
    size = sizeof small;
    EXPECT_EQ(platform::RegistryEnumValue(opened, 0, name, &nameSize, &type, small, &size), platform::kErrorMoreData);
    EXPECT_EQ(type, platform::kRegDword);
    EXPECT_EQ(size, 4u);
    nameSize = 6;  // "Number" needs 7
    EXPECT_EQ(platform::RegistryEnumValue(opened, 0, name, &nameSize, nullptr, nullptr, nullptr),
              platform::kErrorMoreData);
    platform::RegistryClose(opened);
}

TEST_F(Registry, SubKeysAreTheDirectChildren) {
    // "Beta\\Inner" creates Beta on the way. The listing must show Beta once and leave Inner out,
    // since it is a grandchild.
    for (const char* child : {"Alpha", "Beta\\Inner", "Gamma"}) {
        ASSERT_TRUE(platform::RegistryCreateKey(Path(child).c_str())) << child;
    }
    platform::RegistryKey* opened = Open(Path());
    ASSERT_NE(opened, nullptr);
    std::vector<std::string> names;
    long status = platform::kErrorSuccess;
    // The bound of 10 stops the loop should the enumeration never end. Normally indexes 0 to 2
    // give names and index 3 ends it with kErrorNoMoreItems.
    for (uint32_t index = 0; index < 10 && status == platform::kErrorSuccess; ++index) {
        char name[32];
        uint32_t size = sizeof name;
        status = platform::RegistryEnumKey(opened, index, name, &size);
        if (status == platform::kErrorSuccess) {
            EXPECT_EQ(size, std::strlen(name));
            names.push_back(name);
        }
    }
    EXPECT_EQ(status, platform::kErrorNoMoreItems);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    char name[8];
    uint32_t size = 5;  // "Alpha" needs 6
    EXPECT_EQ(platform::RegistryEnumKey(opened, 0, name, &size), platform::kErrorMoreData);
    size = 6;
    EXPECT_EQ(platform::RegistryEnumKey(opened, 0, name, &size), platform::kErrorSuccess);
    EXPECT_STREQ(name, "Alpha");
    platform::RegistryClose(opened);
}

TEST_F(Registry, SubKeysOpenBelowAnOpenKey) {
    // Neither Outer nor Inner exists yet, so setting a value must create the keys on its path.
    ASSERT_TRUE(platform::RegistrySetDword(Path("Outer\\Inner").c_str(), "Number", 5));
    platform::RegistryKey* outer = Open(Path("Outer"));
    ASSERT_NE(outer, nullptr);
    struct Row {
        const char* subKey;
        long status;
    };
    const Row rows[] = {
        {"Inner", platform::kErrorSuccess},
        {"INNER", platform::kErrorSuccess},
        {"Missing", platform::kErrorFileNotFound},
        {"\\Inner", 161},  // ERROR_BAD_PATHNAME
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.subKey);
        platform::RegistryKey* inner = nullptr;
        // ASSERT, since after an unexpected status inner may still be null and mustn't be queried.
        ASSERT_EQ(platform::RegistryOpenSubKey(outer, row.subKey, &inner), row.status);
        if (row.status != platform::kErrorSuccess) continue;
        uint32_t number = 0;
        uint32_t size = sizeof number;
        EXPECT_EQ(platform::RegistryQueryValue(inner, "Number", &number, &size), platform::kErrorSuccess);
        EXPECT_EQ(number, 5u);
        platform::RegistryClose(inner);
    }
    platform::RegistryClose(outer);
}

TEST_F(Registry, OpenFollowsWin32PathRules) {
    ASSERT_TRUE(platform::RegistryCreateKey(Path("Child").c_str()));
    std::string upper = Path("child");
    // Raises the whole path, not just the last part, so every level has to match regardless of
    // case. The cast is needed because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Row {
        std::string path;
        long status;
    };
    // One trailing backslash is accepted but a leading one is refused, and a missing key gives the
    // same status at either depth.
    const Row rows[] = {
        {Path("Child"), platform::kErrorSuccess},
        {upper, platform::kErrorSuccess},
        {Path("Child") + "\\", platform::kErrorSuccess},
        {Path("Missing"), platform::kErrorFileNotFound},
        {Path("Child\\Missing"), platform::kErrorFileNotFound},
        {"\\" + Path("Child"), 161},  // ERROR_BAD_PATHNAME
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        platform::RegistryKey* key = nullptr;
        EXPECT_EQ(platform::RegistryOpen(row.path.c_str(), &key), row.status);
        if (row.status == platform::kErrorSuccess) platform::RegistryClose(key);
    }

    EXPECT_TRUE(platform::RegistryDeleteTree(Path("Child").c_str()));
    platform::RegistryKey* key = nullptr;
    EXPECT_EQ(platform::RegistryOpen(Path("Child").c_str(), &key), platform::kErrorFileNotFound);
    EXPECT_TRUE(platform::RegistryDeleteTree(Path("Child").c_str()));  // already gone: no error
    // These paths name no key at all. Taking them for the root would delete everything below it,
    // so they must be refused.
    EXPECT_FALSE(platform::RegistryDeleteTree(""));
    EXPECT_FALSE(platform::RegistryDeleteTree("\\"));
}

TEST_F(Registry, SettingAValueAgainReplacesItWhateverTheCase) {
    const std::string key = Path();
    ASSERT_TRUE(platform::RegistrySetDword(key.c_str(), "Mode", 1));
    // Replaces the type as well as the data: the dword 1 becomes the string "two". Which spelling
    // of the name remains isn't checked.
    ASSERT_TRUE(platform::RegistrySetString(key.c_str(), "MODE", "two"));
    platform::RegistryKey* opened = Open(key);
    ASSERT_NE(opened, nullptr);
    char name[16];
    uint32_t nameSize = sizeof name;
    uint32_t type = 0;
    char data[16] = {};
    uint32_t size = sizeof data;
    EXPECT_EQ(platform::RegistryEnumValue(opened, 0, name, &nameSize, &type, data, &size), platform::kErrorSuccess);
    EXPECT_EQ(type, platform::kRegSz);
    EXPECT_STREQ(data, "two");
    nameSize = sizeof name;
    // Nothing at index 1 proves that the second write didn't add a value beside the first.
    EXPECT_EQ(platform::RegistryEnumValue(opened, 1, name, &nameSize, nullptr, nullptr, nullptr),
              platform::kErrorNoMoreItems);
    platform::RegistryClose(opened);
}

}  // namespace
