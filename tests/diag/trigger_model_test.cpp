// The trigger model a host's file version implies.
#include <gtest/gtest.h>

#include "diag/host_identification.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

struct VersionRow {
    platform::FileVersion version;
    bool isNew;
};

TEST(UsesNewTriggerModel, FromFileVersion2_3_0_14On) {
    const VersionRow rows[] = {
        {{2, 3, 0, 14}, true},  {{2, 3, 0, 13}, false},        {{2, 3, 1, 0}, true},
        {{2, 4, 0, 0}, true},   {{2, 2, 65535, 65535}, false}, {{3, 0, 0, 0}, true},
        {{1, 99, 0, 0}, false}, {{0, 0, 0, 0}, false},  // what a program without a version counts as
    };
    for (const VersionRow& row : rows) {
        const platform::FileVersion& v = row.version;
        EXPECT_EQ(UsesNewTriggerModel(v), row.isNew)
            << v.major << "." << v.minor << "." << v.build << "." << v.revision;
    }
}

}  // namespace
