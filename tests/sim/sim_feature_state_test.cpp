// sim_feature_state_test.cpp - feature state that tests change at run time, an SDK that leaves
// a string it writes unterminated, and an enumeration without entries.
#include <cstring>

#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

using SimFeatureState = SimTest;

// Access is changed on a camera that is already open. The query and the calls through the same
// handle must follow at once, with no reopening.
TEST_F(SimFeatureState, AccessChangedAtRunTimeIsReportedAndEnforced) {
    Start(BaseConfiguration());
    KvxHandle_t c = Open("DEV_1");
    ASSERT_EQ(sdk.SetFeatureAccess("DEV_1", "Width", "RO"), 0);
    // Both flags start at the opposite of the expected answer, so a query that succeeds without
    // writing them fails here.
    KvxBool_t readable = 0, writable = 1;
    ASSERT_EQ(sdk.KvxFeatureAccessQuery(c, "Width", &readable, &writable), KvxErrorSuccess);
    EXPECT_EQ(readable, 1);
    EXPECT_EQ(writable, 0);
    EXPECT_EQ(sdk.KvxFeatureIntSet(c, "Width", 640), KvxErrorInvalidAccess);

    // NA refuses even the read. After RW the set of 640 that was refused under RO goes through,
    // which shows that the access and not the value caused the refusal.
    ASSERT_EQ(sdk.SetFeatureAccess("DEV_1", "Width", "NA"), 0);
    int64_t width = 0;
    EXPECT_EQ(sdk.KvxFeatureIntGet(c, "Width", &width), KvxErrorInvalidAccess);
    ASSERT_EQ(sdk.SetFeatureAccess("DEV_1", "Width", "RW"), 0);
    EXPECT_EQ(sdk.KvxFeatureIntSet(c, "Width", 640), KvxErrorSuccess);

    // Refused in turn: an unknown camera, an unknown feature, a mode in lower case (the names are
    // case-sensitive) and a null feature name.
    EXPECT_EQ(sdk.SetFeatureAccess("NOPE", "Width", "RO"), -1);
    EXPECT_EQ(sdk.SetFeatureAccess("DEV_1", "NoSuchFeature", "RO"), -1);
    EXPECT_EQ(sdk.SetFeatureAccess("DEV_1", "Width", "rw"), -1);
    EXPECT_EQ(sdk.SetFeatureAccess("DEV_1", nullptr, "RO"), -1);
    sdk.KvxShutdown();
    EXPECT_EQ(sdk.SetFeatureAccess("DEV_1", "Width", "RO"), -1) << "not started";
}

TEST_F(SimFeatureState, UnterminatedStringFillsWhatFitsWithoutATerminator) {
    Start(R"({"cameras": [{"id": "C", "features": [
        {"name": "Long", "type": "String", "value": "abcdefghij", "unterminated": true},
        {"name": "Short", "type": "String", "value": "abc", "unterminated": true}]}]})");
    KvxHandle_t c = Open("C");
    char buffer[8];
    // The x filling shows which bytes the SDK wrote. The strings below are built with an explicit
    // length, so a terminator after "abc" would appear as a zero byte and fail the comparison.
    std::memset(buffer, 'x', sizeof buffer);
    uint32_t filled = 0;
    ASSERT_EQ(sdk.KvxFeatureStringGet(c, "Long", buffer, sizeof buffer, &filled), KvxErrorSuccess);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "abcdefgh");
    // The count is of bytes written, not of the value's length: 8 of the ten characters here, 3
    // for the short value.
    EXPECT_EQ(filled, 8u);
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(sdk.KvxFeatureStringGet(c, "Short", buffer, sizeof buffer, &filled), KvxErrorSuccess);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "abcxxxxx");
    EXPECT_EQ(filled, 3u);
}

TEST_F(SimFeatureState, EnumerationWithoutEntriesHasNoCurrentEntry) {
    Start(R"({"cameras": [{"id": "C", "features": [{"name": "Empty", "type": "Enum", "entries": []}]}]})");
    KvxHandle_t c = Open("C");
    // The preset text shows that a refused get leaves the caller's pointer as it was.
    const char* entry = "untouched";
    EXPECT_EQ(sdk.KvxFeatureEnumGet(c, "Empty", &entry), KvxErrorNotAvailable);
    EXPECT_STREQ(entry, "untouched");
    uint32_t count = 7;
    // A null list of capacity 0 asks just for the count. Presetting 7 proves that the 0 was
    // written.
    ASSERT_EQ(sdk.KvxFeatureEnumRangeQuery(c, "Empty", nullptr, 0, &count), KvxErrorSuccess);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(sdk.KvxFeatureEnumSet(c, "Empty", "Any"), KvxErrorInvalidValue);
}

}  // namespace
}  // namespace simtest
