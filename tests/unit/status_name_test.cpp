// Status code names: every row of the SDK's status list, and codes outside it.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "sdk/code_names.h"
#include "sdk/status_name.h"

namespace {

constexpr CodeName<int32_t> kRows[] = {KVX_STATUS_CODES(KVX_CODE_NAME_ROW)};

TEST(StatusName, NamesEveryCodeOfTheListByItsOwnName) {
    std::set<int32_t> codes;
    std::set<std::string> names;
    for (const CodeName<int32_t>& row : kRows) {
        EXPECT_STREQ(StatusName(row.code), row.name) << "code " << row.code;
        EXPECT_TRUE(codes.insert(row.code).second) << "code listed twice: " << row.code;
        EXPECT_TRUE(names.insert(row.name).second) << "name listed twice: " << row.name;
    }
    // The log's readers know these numbers; they are the SDK's and must not move.
    EXPECT_EQ(KvxErrorNotFound, -3);
    EXPECT_EQ(KvxErrorMoreData, -9);
    EXPECT_EQ(KvxErrorIO, -20);
    EXPECT_EQ(KvxErrorInsufficientBufferCount, -40);
}

TEST(StatusName, CodesOutsideTheListAreUnknown) {
    for (int32_t code : {-41, 1, 100, INT32_MAX, INT32_MIN})
        EXPECT_STREQ(StatusName(code), "Unknown Korvex Error") << "code " << code;
}

}  // namespace
