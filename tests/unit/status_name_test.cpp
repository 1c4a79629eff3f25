// Status code names: table rows, the range edges and values outside the table.
#include <gtest/gtest.h>

#include <climits>

#include "sdk/status_name.h"

namespace {

struct StatusRow {
    int32_t status;
    const char* name;
};

TEST(StatusName, NamesEveryCodeOfTheTableAndNothingElse) {
    const StatusRow rows[] = {
        {0, "KvxErrorSuccess"},
        {-1, "KvxErrorInternalFault"},
        {-3, "KvxErrorNotFound"},
        {-9, "KvxErrorMoreData"},
        {-12, "KvxErrorTimeout"},
        {-20, "KvxErrorIO"},
        {-21, "KvxErrorValidValueSetNotPresent"},
        {-35, "KvxErrorUserCallbackException"},
        {-40, "KvxErrorInsufficientBufferCount"},
        {-41, "Unknown Korvex Error"},
        {1, "Unknown Korvex Error"},
        {INT32_MAX, "Unknown Korvex Error"},
        {INT32_MIN, "Unknown Korvex Error"},
    };
    for (const StatusRow& row : rows) EXPECT_STREQ(StatusName(row.status), row.name) << "status " << row.status;
}

TEST(StatusName, EveryCodeInRangeHasItsOwnName) {
    for (int32_t status = -40; status <= 0; ++status) {
        const std::string name = StatusName(status);
        EXPECT_EQ(name.rfind("KvxError", 0), 0u) << status;
        for (int32_t other = -40; other < status; ++other) EXPECT_NE(name, StatusName(other)) << status;
    }
}

}  // namespace
