// KvxSim_ListedCameraId: a camera's ID from its place in the listing, as a host knows it.
#include "sim/kvxsim_listing_control.h"
#include "tests/sim/sim_test_support.h"

namespace {

// Adds one helper to the shared fixture, for an export that is looked up by name.
class SimListingControl : public simtest::SimTest {
protected:
    int32_t IdAt(int32_t index, char* id, size_t size) {
        // The answer -99 keeps a missing export apart from the -1 of a refused call.
        auto listedId = reinterpret_cast<KvxSim_ListedCameraId_t>(sdk.Symbol("KvxSim_ListedCameraId"));
        return listedId ? listedId(index, id, size) : -99;
    }
};

TEST_F(SimListingControl, NamesTheCameraAtEachPlaceOfTheListing) {
    Start(simtest::BaseConfiguration());
    char id[32];
    struct Row {
        int32_t index;
        int32_t result;
        const char* id;
    };
    // Places count from 0. With DEV_3 at place 2 the listing ends there, so 3 is refused just like
    // a negative place.
    const Row rows[] = {{0, 0, "DEV_1"}, {2, 0, "DEV_3"}, {3, -1, ""}, {-1, -1, ""}};
    for (const Row& row : rows) {
        // Emptied for each row, or the ID from the row before would still be there after a
        // refusal.
        id[0] = '\0';
        EXPECT_EQ(IdAt(row.index, id, sizeof id), row.result) << row.index;
        EXPECT_STREQ(id, row.id) << row.index;
    }
    // Cut to the buffer, always terminated; no buffer is refused.
    char shortBuffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(IdAt(1, shortBuffer, sizeof shortBuffer), 0);
    // Four bytes hold three characters and the terminator.
    EXPECT_STREQ(shortBuffer, "DEV");
    EXPECT_EQ(IdAt(1, nullptr, 8), -1);
    EXPECT_EQ(IdAt(1, id, 0), -1);
}

TEST_F(SimListingControl, RefusesWhileTheSdkIsNotStarted) {
    Start(simtest::BaseConfiguration());
    // The camera was listed until this shutdown, so place 0 is refused for the missing start and
    // not for its number.
    sdk.KvxShutdown();
    char id[32] = "";
    EXPECT_EQ(IdAt(0, id, sizeof id), -1);
    EXPECT_STREQ(id, "");
}

}  // namespace
