// reg_file_test.cpp - the .reg reader and writer that stands in for the registry off Windows.
#include "platform/reg_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using platform::regfile::Hive;
using platform::regfile::Key;
using platform::regfile::Value;
namespace rf = platform::regfile;

using Bytes = std::vector<uint8_t>;

const std::string kHeader = "Windows Registry Editor Version 5.00\n";
// Names the same key as kKeyPath, but with the hive in front: section lines carry
// HKEY_LOCAL_MACHINE, while Find and Create take paths below it. Change both together, or Find
// returns null and the tests that use the pair stop at their null check.
const std::string kSection = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\velmira\\ZIK\\AdapterKorvex]\n";
constexpr const char* kKeyPath = "SOFTWARE\\velmira\\ZIK\\AdapterKorvex";

// Gives the bytes a string value has in the tree: the narrow characters and one terminating zero,
// so Text("abc") is four bytes. A literal with a zero inside would be cut at that zero on its way
// into std::string, so multi-string data is spelled out as byte lists instead.
Bytes Text(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

std::string Describe(const Bytes& bytes) {
    std::ostringstream out;
    // Without the cast a uint8_t would be printed as a character rather than as a number.
    for (uint8_t b : bytes) out << std::hex << static_cast<int>(b) << ' ';
    return out.str();
}

// Parses header + body; the error text is kept for the failure message.
bool ParseBody(const std::string& body, Hive& hive, std::string* error = nullptr) {
    std::string message;
    const bool ok = rf::Parse(kHeader + body, hive, &message);
    // The caller's string is overwritten on success too, so text from an earlier call cannot be
    // mistaken for this one's.
    if (error) *error = message;
    return ok;
}

// Keeps the order of the tree and goes one level deep, so comparing the result checks order and
// count as well as spelling.
std::vector<std::string> SubKeyNames(const Key& key) {
    std::vector<std::string> names;
    for (const auto& k : key.subKeys) names.push_back(k->name);
    return names;
}

std::vector<std::string> ValueNames(const Key& key) {
    std::vector<std::string> names;
    for (const Value& v : key.values) names.push_back(v.name);
    return names;
}

// --- Reading value lines -------------------------------------------------------------------------

struct ValueLineCase {
    // One line as it stands in the file, after C++ unescaping; the test puts it under kSection.
    const char* line;
    // The name expected after the file's own escapes are resolved; empty for the default value,
    // which the file writes as @.
    const char* name;
    // The registry's type number: 1 string, 2 expandable string, 3 binary, 4 dword, 7
    // multi-string, 11 qword. The number inside hex(...) is itself hexadecimal, so hex(b) gives 11
    // and hex(100) gives 0x100.
    uint32_t type;
    Bytes data;
};

// Integers are stored low byte first: dword:12345678 becomes 78 56 34 12, and fewer digits are
// filled up with zeros, so dword:A becomes 0a 00 00 00. String types written as hex change length
// on reading: e4,00 is the UTF-16 unit 00E4 and becomes the two UTF-8 bytes c3 a4, while the
// surrogate pair 3d,d8,00,de becomes the four bytes f0 9f 98 80.
TEST(RegFileParse, ValueLinesGiveTypeAndBytes) {
    const ValueLineCase cases[] = {
        {"\"EnableLog\"=dword:0000000a", "EnableLog", 4, {0x0a, 0, 0, 0}},
        {"\"v\"=dword:ffffffff", "v", 4, {0xff, 0xff, 0xff, 0xff}},
        {"\"v\"=dword:12345678", "v", 4, {0x78, 0x56, 0x34, 0x12}},
        {"\"v\"=DWORD:A", "v", 4, {0x0a, 0, 0, 0}},
        {"\"v\"=\"text\"", "v", 1, Text("text")},
        {"\"v\"=\"\"", "v", 1, {0}},
        {"\"v\"=\"C:\\\\Program Files\\\\\\\"q\\\"\"", "v", 1, Text("C:\\Program Files\\\"q\"")},
        {"\"v\"=\"a=b;c [d]\"", "v", 1, Text("a=b;c [d]")},
        {"\"v\"=hex:01,02,ff", "v", 3, {0x01, 0x02, 0xff}},
        {"\"v\"=hex:", "v", 3, {}},
        {"\"v\"=hex: 1 , a ,FF", "v", 3, {0x01, 0x0a, 0xff}},
        {"\"v\"=hex(b):01,00,00,00,00,00,00,80", "v", 11, {1, 0, 0, 0, 0, 0, 0, 0x80}},
        {"\"v\"=hex(0):", "v", 0, {}},
        {"\"v\"=hex(100):07", "v", 0x100, {0x07}},
        {"\"v\"=hex(4):01,00,00,00", "v", 4, {1, 0, 0, 0}},
        // String types given as hex hold UTF-16LE in the file and come back as narrow text.
        {"\"v\"=hex(2):25,00,41,00,25,00,00,00", "v", 2, Text("%A%")},
        {"\"v\"=hex(7):61,00,00,00,62,00,00,00,00,00", "v", 7, {'a', 0, 'b', 0, 0}},
        {"\"v\"=hex(1):e4,00,00,00", "v", 1, {0xc3, 0xa4, 0}},
        {"\"v\"=hex(1):3d,d8,00,de,00,00", "v", 1, {0xf0, 0x9f, 0x98, 0x80, 0}},
        {"@=\"default\"", "", 1, Text("default")},
        {"\"we\\\"ird\\\\name\"=dword:1", "we\"ird\\name", 4, {1, 0, 0, 0}},
        {"  \"v\" = dword:2  ", "v", 4, {2, 0, 0, 0}},
        {"\"v\"=\"trailing blanks kept inside  \"", "v", 1, Text("trailing blanks kept inside  ")},
    };
    for (const ValueLineCase& c : cases) {
        SCOPED_TRACE(c.line);
        // A new hive for each row, so the check for exactly one value is not upset by the rows
        // before.
        Hive hive;
        std::string error;
        ASSERT_TRUE(ParseBody(kSection + c.line + "\n", hive, &error)) << error;
        const Key* key = hive.Find(kKeyPath);
        ASSERT_NE(key, nullptr);
        // Must be an ASSERT, because the lines below index the first value.
        ASSERT_EQ(key->values.size(), 1u);
        EXPECT_EQ(key->values[0].name, c.name);
        EXPECT_EQ(key->values[0].type, c.type);
        EXPECT_EQ(key->values[0].data, c.data) << Describe(key->values[0].data);
    }
}

struct MalformedCase {
    const char* body;  // after the header line
    // Counted from 1 within the body. The tests add 1 for the header line before they compare it
    // with the message.
    int line;
    // Only a fragment of the expected message, so the wording around it may change without
    // breaking the test.
    const char* message;
};

TEST(RegFileParse, MalformedLinesAreRefusedWithTheirLineNumber) {
    const std::string s = kSection;  // line 2
    // The single backslash in C:\Temp is refused because \T is no escape. hex(2):41 is refused
    // because UTF-16 data needs an even number of bytes. A list that breaks off after its
    // continuation backslash is reported at the line where the value begins.
    const MalformedCase cases[] = {
        {"\"v\"=dword:123456789\n", 2, "1 to 8 hex digits"},
        {"\"v\"=dword:\n", 2, "1 to 8 hex digits"},
        {"\"v\"=dword:12g4\n", 2, "1 to 8 hex digits"},
        {"\"v\"=\"C:\\Temp\"\n", 2, "unknown escape"},
        {"\"v\"=\"unterminated\n", 2, "missing closing quote"},
        {"\"v\"=\"text\" extra\n", 2, "after the closing quote"},
        {"\"v\"=hex:01,,02\n", 2, "bad byte"},
        {"\"v\"=hex:123\n", 2, "bad byte"},
        {"\"v\"=hex:01 02\n", 2, "bad byte"},
        {"\"v\"=hex(2):41\n", 2, "odd number"},
        {"\"v\"=hex():01\n", 2, "hex type number"},
        {"\"v\"=hex(zz):01\n", 2, "hex type number"},
        {"\"v\"=qword:1\n", 2, "unknown value data"},
        {"\"v\"dword:1\n", 2, "expected ="},
        {"\"v\"=hex:01,\\\n", 2, "ends inside a hex list"},
        {"v=1\n", 2, "expected a [section]"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.body);
        Hive hive;
        std::string error;
        EXPECT_FALSE(ParseBody(s + c.body, hive, &error));
        EXPECT_NE(error.find("line " + std::to_string(c.line + 1) + ":"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    const MalformedCase structural[] = {
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE\n", 1, "must end with ]"},
        {"\"v\"=dword:1\n", 1, "before the first [section]"},
        {"[-HKEY_LOCAL_MACHINE]\n", 1, "hive itself"},
    };
    for (const MalformedCase& c : structural) {
        SCOPED_TRACE(c.body);
        Hive hive;
        std::string error;
        EXPECT_FALSE(ParseBody(c.body, hive, &error));
        EXPECT_NE(error.find("line " + std::to_string(c.line + 1) + ":"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(RegFileParse, NeedsTheVersionLineFirst) {
    const char* texts[] = {
        "",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n",
        "\n[HKEY_LOCAL_MACHINE\\A]\n",
        "[HKEY_LOCAL_MACHINE\\A]\nWindows Registry Editor Version 5.00\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Hive hive;
        std::string error;
        EXPECT_FALSE(rf::Parse(text, hive, &error));
        EXPECT_NE(error.find("line 1:"), std::string::npos) << error;
    }
}

TEST(RegFileParse, HexListsContinueOverBackslashLines) {
    Hive hive;
    std::string error;
    // Leading blanks and tabs on a continuation line are skipped. "After" proves that a list ends
    // at the first line without a trailing backslash; otherwise the next value would be swallowed
    // or refused. "Wide" is split between two UTF-16 units, 41,00 and 00,00, which together read
    // as "A" and its terminator.
    ASSERT_TRUE(ParseBody(kSection + "\"Blob\"=hex:00,01,02,\\\n"
                                     "  03,04,\\\n"
                                     "\t05\n"
                                     "\"After\"=dword:00000001\n"
                                     "\"Wide\"=hex(2):41,00,\\\n"
                                     "  00,00\n",
                          hive, &error))
        << error;
    const Key* key = hive.Find(kKeyPath);
    ASSERT_NE(key, nullptr);
    // Fixes the count at three before the values are indexed.
    ASSERT_EQ(ValueNames(*key), (std::vector<std::string>{"Blob", "After", "Wide"}));
    EXPECT_EQ(key->values[0].data, (Bytes{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(key->values[1].data, (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(key->values[2].data, Text("A"));
}

TEST(RegFileParse, ToleratesBomCrLfCommentsAndUtf16Files) {
    // Has a UTF-8 byte order mark, CRLF line ends, a blank line, a comment and a continued list at
    // once. The carriage return follows the continuation backslash, so the backslash is not the
    // last character before the line feed.
    const std::string crlf =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "; written by hand\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\velmira\\ZIK\\AdapterKorvex]\r\n"
        "\"EnableLog\"=dword:00000001\r\n"
        "\"Blob\"=hex:0a,\\\r\n"
        "  0b\r\n"
        "\"Name\"=\"x\"\r\n";
    // regedit's own exports are UTF-16LE with a byte order mark.
    std::string utf16 = "\xFF\xFE";
    // Drops the three bytes of the UTF-8 mark and widens the rest by putting a zero after each
    // byte: 'W' becomes 57 00. This gives valid UTF-16LE only while the text is plain ASCII; any
    // other character would need a real conversion.
    for (char c : crlf.substr(3)) {
        utf16 += c;
        utf16 += '\0';
    }
    // Both encodings must give the same tree. The text stays a std::string because the UTF-16 form
    // has a zero as its fourth byte, where a C string would end.
    for (const std::string& text : {crlf, utf16}) {
        Hive hive;
        std::string error;
        ASSERT_TRUE(rf::Parse(text, hive, &error)) << error;
        const Key* key = hive.Find(kKeyPath);
        ASSERT_NE(key, nullptr);
        ASSERT_EQ(ValueNames(*key), (std::vector<std::string>{"EnableLog", "Blob", "Name"}));
        EXPECT_EQ(key->values[0].data, (Bytes{1, 0, 0, 0}));
        EXPECT_EQ(key->values[1].data, (Bytes{0x0a, 0x0b}));
        EXPECT_EQ(key->values[2].data, Text("x"));
    }
}

// --- Sections: creation, deletion, case, order ----------------------------------------------------

TEST(RegFileParse, SectionsCreateParentsAndDeletionsApplyInOrder) {
    Hive hive;
    std::string error;
    // Value lines below a deletion or below another hive's section are skipped until the next
    // usable section, which is what happens to both "ignored" values. Deleting a key that does not
    // exist is no error. Within Keep, "gone" is set and then removed by its "=-" line, so only
    // "stays" is left.
    ASSERT_TRUE(
        ParseBody("[HKEY_LOCAL_MACHINE\\A\\B\\C]\n"
                  "\"c\"=dword:1\n"
                  "[HKEY_LOCAL_MACHINE\\A\\Keep]\n"
                  "\"gone\"=dword:1\n"
                  "\"stays\"=dword:2\n"
                  "\"gone\"=-\n"
                  "[-HKEY_LOCAL_MACHINE\\A\\B]\n"
                  "\"ignored\"=dword:3\n"
                  "[-HKEY_LOCAL_MACHINE\\No\\Such\\Key]\n"
                  "[HKEY_CURRENT_USER\\A\\Other]\n"
                  "\"ignored\"=dword:4\n"
                  "[HKEY_LOCAL_MACHINE\\A\\B]\n"
                  "\"again\"=dword:5\n",
                  hive, &error))
        << error;
    const Key* a = hive.Find("A");
    ASSERT_NE(a, nullptr);
    // B was deleted and made anew, so it now comes after Keep; its old child is gone.
    EXPECT_EQ(SubKeyNames(*a), (std::vector<std::string>{"Keep", "B"}));
    EXPECT_EQ(hive.Find("A\\B\\C"), nullptr);
    ASSERT_NE(hive.Find("A\\B"), nullptr);
    EXPECT_EQ(ValueNames(*hive.Find("A\\B")), (std::vector<std::string>{"again"}));
    EXPECT_EQ(ValueNames(*hive.Find("A\\Keep")), (std::vector<std::string>{"stays"}));
    // The HKEY_CURRENT_USER section must not land in this tree under the same path.
    EXPECT_EQ(hive.Find("A\\Other"), nullptr);
    // Also shows that deleting No\Such\Key did not create its parents on the way.
    EXPECT_EQ(SubKeyNames(hive.Root()), (std::vector<std::string>{"A"}));
}

TEST(RegFileParse, KeyAndValueNamesIgnoreCase) {
    Hive hive;
    std::string error;
    // The key is written in three spellings, the hive name in two. If any of them made a new key,
    // the later value or the deletion would miss the first one.
    ASSERT_TRUE(
        ParseBody("[HKEY_LOCAL_MACHINE\\Software\\Velmira]\n"
                  "\"EnableLog\"=dword:1\n"
                  "\"Other\"=dword:2\n"
                  "[hkey_local_machine\\SOFTWARE\\VELMIRA\\Child]\n"
                  "[HKEY_LOCAL_MACHINE\\software\\velmira]\n"
                  "\"ENABLELOG\"=dword:7\n"
                  "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\VELMIRA\\CHILD]\n",
                  hive, &error))
        << error;
    const Key* key = hive.Find("SOFTWARE\\VELMIRA");
    ASSERT_NE(key, nullptr);
    // Compares pointers, not contents: both spellings must lead to the very same key object.
    EXPECT_EQ(key, hive.Find("software\\velmira"));
    EXPECT_EQ(key->name, "Velmira");  // the first spelling stays
    EXPECT_TRUE(key->subKeys.empty());
    // The second spelling replaced the value where it stood.
    ASSERT_EQ(ValueNames(*key), (std::vector<std::string>{"EnableLog", "Other"}));
    EXPECT_EQ(key->values[0].data, (Bytes{7, 0, 0, 0}));
    ASSERT_NE(key->FindValue("enablelog"), nullptr);
}

// --- Answers with Win32 rules --------------------------------------------------------------------

class RegFileAnswers : public ::testing::Test {
protected:
    // Builds key T with four values and three direct children whose file order, zeta, Alpha, mid,
    // is not alphabetical, so a sorted listing would show. A failed ASSERT here keeps gtest from
    // running the test body, so the tests can use key_ without checking it.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(
            ParseBody("[HKEY_LOCAL_MACHINE\\T]\n"
                      "\"Str\"=\"abc\"\n"
                      "\"Num\"=dword:0000002a\n"
                      "\"Empty\"=hex:\n"
                      "@=\"dflt\"\n"
                      "[HKEY_LOCAL_MACHINE\\T\\zeta]\n"
                      "[HKEY_LOCAL_MACHINE\\T\\Alpha]\n"
                      "[HKEY_LOCAL_MACHINE\\T\\Alpha\\Grandchild]\n"
                      "[HKEY_LOCAL_MACHINE\\T\\mid]\n",
                      hive_, &error))
            << error;
        ASSERT_EQ(rf::OpenKey(hive_, "T", &key_), rf::kSuccess);
    }
    Hive hive_;
    // Found in hive_ and not released by the tests; it is meant for use only while hive_ lives
    // unchanged.
    const Key* key_ = nullptr;
};

// The size argument works both ways: it brings in the capacity of the buffer and takes back the
// size of the value. It therefore has to be set again before each call that passes it.
TEST_F(RegFileAnswers, QueryValueFollowsTheBufferRules) {
    char buf[16] = {};
    uint32_t size = sizeof buf;
    EXPECT_EQ(rf::QueryValue(*key_, "Str", buf, &size), rf::kSuccess);
    EXPECT_EQ(size, 4u);  // the terminating zero counts
    EXPECT_STREQ(buf, "abc");

    // One byte short of "abc" with its terminator. The call reports the 4 bytes needed, so a
    // caller can enlarge its buffer and try again.
    size = 3;
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(rf::QueryValue(*key_, "Str", buf, &size), rf::kMoreData);
    EXPECT_EQ(size, 4u);

    // Without a buffer the call is a question for the size and succeeds even with a capacity of 0.
    // Without either pointer it only tells whether the value exists.
    size = 0;
    EXPECT_EQ(rf::QueryValue(*key_, "Num", nullptr, &size), rf::kSuccess);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(rf::QueryValue(*key_, "Num", nullptr, nullptr), rf::kSuccess);
    // A buffer of unknown capacity is refused, not written to.
    EXPECT_EQ(rf::QueryValue(*key_, "Num", buf, nullptr), rf::kInvalidParameter);

    // The bytes 2a 00 00 00 are copied straight into the integer, which gives 42 on a
    // little-endian machine. The lower-case name also checks that case is ignored.
    size = 4;
    uint32_t number = 0;
    EXPECT_EQ(rf::QueryValue(*key_, "num", &number, &size), rf::kSuccess);
    EXPECT_EQ(number, 42u);

    // An empty value fits into a capacity of 0, so this is success and not kMoreData, although a
    // buffer is given.
    size = 0;
    EXPECT_EQ(rf::QueryValue(*key_, "Empty", buf, &size), rf::kSuccess);
    EXPECT_EQ(size, 0u);

    size = sizeof buf;
    // A null name asks for the default value, written as @ in the file.
    EXPECT_EQ(rf::QueryValue(*key_, nullptr, buf, &size), rf::kSuccess);
    EXPECT_STREQ(buf, "dflt");

    // A missing value leaves the caller's size as it was.
    size = 7;
    EXPECT_EQ(rf::QueryValue(*key_, "Missing", buf, &size), rf::kFileNotFound);
    EXPECT_EQ(size, 7u);
}

TEST_F(RegFileAnswers, EnumKeyListsDirectChildrenInFileOrder) {
    std::vector<std::string> names;
    uint32_t index = 0;
    long status = rf::kSuccess;
    // The bound of 10 ends the loop even if the end of the list is never reported; the status
    // check after it then fails.
    for (; index < 10; ++index) {
        char name[32];
        uint32_t size = sizeof name;
        status = rf::EnumKey(*key_, index, name, &size);
        if (status != rf::kSuccess) break;
        // On the way in the size counts room for the terminator, on the way out it does not.
        EXPECT_EQ(size, std::strlen(name));
        names.push_back(name);
    }
    EXPECT_EQ(status, rf::kNoMoreItems);
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "Alpha", "mid"}));

    char name[8] = "XXXXXXX";
    uint32_t size = 5;  // "Alpha" needs 6 with its terminator
    EXPECT_EQ(rf::EnumKey(*key_, 1, name, &size), rf::kMoreData);
    // A refused name leaves the size at the 5 passed in and does not report the 6 needed, unlike
    // value data.
    EXPECT_EQ(size, 5u);
    size = 6;
    EXPECT_EQ(rf::EnumKey(*key_, 1, name, &size), rf::kSuccess);
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(name, "Alpha");
}

TEST_F(RegFileAnswers, EnumValueReportsTypeAndSizeAndRefusesSmallBuffers) {
    struct Row {
        const char* name;
        uint32_t type;
        uint32_t size;
    };
    // In file order, with the default value last because its line comes last. The sizes count
    // terminators: "abc" takes 4 bytes and "dflt" 5.
    const Row expected[] = {{"Str", 1, 4}, {"Num", 4, 4}, {"Empty", 3, 0}, {"", 1, 5}};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        char name[32];
        uint32_t nameSize = sizeof name;
        // Matches none of the expected types, so a call that leaves the type unwritten is noticed.
        uint32_t type = 99;
        uint8_t data[16];
        uint32_t dataSize = sizeof data;
        ASSERT_EQ(rf::EnumValue(*key_, i, name, &nameSize, &type, data, &dataSize), rf::kSuccess);
        EXPECT_STREQ(name, expected[i].name);
        EXPECT_EQ(nameSize, std::strlen(expected[i].name));
        EXPECT_EQ(type, expected[i].type);
        EXPECT_EQ(dataSize, expected[i].size);
    }
    char name[32];
    uint32_t nameSize = sizeof name;
    uint32_t type = 0;
    uint32_t dataSize = 0;
    // Index 4 is the first past the four values.
    EXPECT_EQ(rf::EnumValue(*key_, 4, name, &nameSize, &type, nullptr, &dataSize), rf::kNoMoreItems);

    // Data too small: the needed size and the type come back.
    uint8_t data[2];
    dataSize = sizeof data;
    type = 0;
    EXPECT_EQ(rf::EnumValue(*key_, 0, name, &nameSize, &type, data, &dataSize), rf::kMoreData);
    EXPECT_EQ(dataSize, 4u);
    EXPECT_EQ(type, 1u);

    // No data buffer: only the size is asked for.
    dataSize = 0;
    // The name size is changed by calls as well: it may now hold 3, the length of "Str", which
    // would be too small for the next call.
    nameSize = sizeof name;
    EXPECT_EQ(rf::EnumValue(*key_, 0, name, &nameSize, nullptr, nullptr, &dataSize), rf::kSuccess);
    EXPECT_EQ(dataSize, 4u);

    // A name that does not fit: "Str" needs 4.
    nameSize = 3;
    EXPECT_EQ(rf::EnumValue(*key_, 0, name, &nameSize, nullptr, nullptr, nullptr), rf::kMoreData);
    nameSize = 4;
    EXPECT_EQ(rf::EnumValue(*key_, 0, name, &nameSize, nullptr, nullptr, nullptr), rf::kSuccess);
}

// One trailing backslash and doubled backslashes between names are accepted, but a leading one is
// refused. An empty or null path opens the root, whose name is empty. Each part must match a whole
// name at its own level: Grandchild is not found directly below T, nor is Alpha by its first four
// letters.
TEST_F(RegFileAnswers, OpenKeyPathRules) {
    struct Row {
        const char* path;
        long status;
        const char* keyName;  // name of the key opened
    };
    const Row rows[] = {
        {"T\\Alpha", rf::kSuccess, "Alpha"},
        {"t\\ALPHA\\", rf::kSuccess, "Alpha"},
        {"T\\\\Alpha", rf::kSuccess, "Alpha"},
        {"T\\Alpha\\Grandchild", rf::kSuccess, "Grandchild"},
        {"", rf::kSuccess, ""},
        {nullptr, rf::kSuccess, ""},
        {"\\T", rf::kBadPathname, nullptr},
        {"T\\Grandchild", rf::kFileNotFound, nullptr},
        {"T\\Alph", rf::kFileNotFound, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path ? row.path : "(null)");
        const Key* key = nullptr;
        EXPECT_EQ(rf::OpenKey(hive_, row.path, &key), row.status);
        // A null keyName marks the rows that must fail; the key pointer is not looked at for
        // these.
        if (row.keyName) {
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->name, row.keyName);
        }
    }
}

// --- Writing -------------------------------------------------------------------------------------

bool SameTree(const Key& a, const Key& b, std::string& where) {
    // The counts are compared first, so the loops below can index b with a's positions. Values and
    // children are compared position by position, so the same content in another order counts as
    // different.
    if (a.name != b.name || a.values.size() != b.values.size() || a.subKeys.size() != b.subKeys.size()) {
        where = a.name;
        return false;
    }
    for (size_t i = 0; i < a.values.size(); ++i) {
        if (a.values[i].name != b.values[i].name || a.values[i].type != b.values[i].type ||
            a.values[i].data != b.values[i].data) {
            where = a.name + "\\\"" + a.values[i].name + "\"";
            return false;
        }
    }
    for (size_t i = 0; i < a.subKeys.size(); ++i) {
        // The innermost call that finds the difference fills in where; the callers only pass the
        // false on.
        if (!SameTree(*a.subKeys[i], *b.subKeys[i], where)) return false;
    }
    return true;
}

TEST(RegFileWrite, WritesTheFormatRegeditWrites) {
    Hive hive;
    // Create makes the missing parents too, which is why SOFTWARE, velmira and ZIK appear below as
    // sections without values.
    Key* key = hive.Create(kKeyPath);
    key->SetValue("EnableLog", 4, {1, 0, 0, 0});
    key->SetValue("Path", 1, Text("C:\\a \"b\""));
    key->SetValue("", 1, Text("d"));
    key->SetValue("Blob", 3, {0xde, 0xad});
    key->SetValue("Big", 11, {1, 0, 0, 0, 0, 0, 0, 0});
    hive.Create("SOFTWARE\\velmira\\Empty");
    // Values come out in the order they were set, so @ stands third and is not moved to the front.
    // Type 1 is written in quotes, type 4 as dword, type 3 as plain hex, and type 11 as hex(b)
    // with its number in hexadecimal.
    EXPECT_EQ(rf::Write(hive),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\velmira]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\velmira\\ZIK]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\velmira\\ZIK\\AdapterKorvex]\n"
              "\"EnableLog\"=dword:00000001\n"
              "\"Path\"=\"C:\\\\a \\\"b\\\"\"\n"
              "@=\"d\"\n"
              "\"Blob\"=hex:de,ad\n"
              "\"Big\"=hex(b):01,00,00,00,00,00,00,00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\velmira\\Empty]\n"
              "\n");
}

TEST(RegFileWrite, ReadsBackToTheSameTree) {
    Hive hive;
    Key* key = hive.Create("SOFTWARE\\Zulu\\Values");
    Bytes longBlob;
    // The cast wraps after 255, so the data is 0 to 255 followed by 0 to 43. At about three
    // characters a byte this is some 900 characters, which forces the writer to use continuation
    // lines.
    for (int i = 0; i < 300; ++i) longBlob.push_back(static_cast<uint8_t>(i));
    key->SetValue("Long", 3, longBlob);
    key->SetValue("Empty binary", 3, {});
    key->SetValue("Empty string", 1, {0});
    key->SetValue("Quote\"and\\slash", 1, Text("\\\\server\\\"share\""));
    key->SetValue("Line break", 1, Text("two\nlines"));  // cannot stand in quotes
    key->SetValue("No terminator", 1, {'a', 'b'});       // neither can this
    key->SetValue("Short dword", 4, {1, 2});             // not four bytes: hex(4)
    key->SetValue("Expand", 2, Text("%SystemRoot%\\\xc3\xa4"));
    key->SetValue("Multi", 7, {'a', 0, 'b', 'c', 0, 0});
    key->SetValue("Odd type", 0x4711, {9});
    key->SetValue("", 4, {0, 0, 0, 0x80});
    hive.Create("SOFTWARE\\Alpha\\Deep\\Deeper");
    // A value directly in the hive's root, which the writer must not lose although the root has no
    // name.
    hive.Root().SetValue("AtRoot", 1, Text("r"));

    // The text is checked twice: every line must stay within 80 characters, and parsing it must
    // give back the tree, including the values whose bytes do not fit the usual notation of their
    // type.
    const std::string text = rf::Write(hive);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << line;

    Hive back;
    std::string error;
    ASSERT_TRUE(rf::Parse(text, back, &error)) << error << "\n" << text;
    std::string where;
    EXPECT_TRUE(SameTree(hive.Root(), back.Root(), where)) << "differs at " << where << "\n" << text;
}

TEST(RegFileFiles, SaveLoadAndTellAbsentFromBroken) {
    const std::string path = platform_test::TempPath("velmira-regfile-", ".reg");
    Hive hive;
    hive.Create("SOFTWARE\\velmira")->SetValue("EnableLog", 4, {1, 0, 0, 0});

    Hive loaded;
    // Starts as true, so the false expected below has to come from LoadFile.
    bool exists = true;
    std::string error;
    // LoadFile returns false both for an absent and for a broken file; only exists tells the two
    // apart. Here it must be false, and after the malformed content further down it must be true.
    EXPECT_FALSE(rf::LoadFile(path, loaded, &exists, &error));
    EXPECT_FALSE(exists);

    ASSERT_TRUE(rf::SaveFile(path, hive));
    ASSERT_TRUE(rf::LoadFile(path, loaded, &exists, &error)) << error;
    EXPECT_TRUE(exists);
    ASSERT_NE(loaded.Find("software\\velmira"), nullptr);
    EXPECT_NE(loaded.Find("software\\velmira")->FindValue("EnableLog"), nullptr);
    // Saving must not leave a file with this suffix beside the target.
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));

    {
        // Replaces the saved file with one whose third line holds a bad dword. Binary mode keeps
        // the line ends exactly as written.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=dword:xyz\n", f);
        std::fclose(f);
    }
    Hive broken;
    EXPECT_FALSE(rf::LoadFile(path, broken, &exists, &error));
    EXPECT_TRUE(exists);
    EXPECT_NE(error.find("line 3:"), std::string::npos) << error;
    std::filesystem::remove(path);
}

}  // namespace
