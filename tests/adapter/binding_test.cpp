// Binding the two SDK libraries by name: missing names, missing files, version numbers.
#include <filesystem>

#include "platform/support/support.h"
#include "tests/adapter/adapter_fixture.h"

using harness::ConfigJson;
using harness::CountContaining;
using harness::HostDescriptor;
using harness::SimCamera;

namespace {

// Checks how the adapter binds its SDK libraries, using the first channel request as the trigger
// and then reading the adapter's log and the simulator's journal of SDK calls. A good binding logs
// both versions; a failed one answers 1, leaves the host's error text alone and never starts the
// SDK.
class BindingTest : public AdapterTest {};

TEST_F(BindingTest, VersionsOfBothLibrariesAreReadAtBinding) {
    // A file, because both libraries read it: the transform library is a module of its own.
    env.UseConfigFile(ConfigJson({SimCamera()}, R"("sdkVersion": [3, 14, 15], "imageTransformVersion": "1.2.3.4")"));
    HostDescriptor descriptor;
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
    // The three-part SDK version 3, 14, 15 is logged with a fourth part of 0, while the four-part
    // transform version appears as given.
    EXPECT_NE(harness::FindLine(Log(), "InitializeAdapter: SUCCESS. Korvex V3.14.15.0, ImageTransform V1.2.3.4"), -1);
}

struct VariantRow {
    const char* variant;
    const char* missing;
    // True when the version call is bound and made before the lookup that fails: "no-chunk" still
    // journals one query, "no-version" has nothing to call.
    bool versionQueried;
};
// GoogleTest finds this by argument-dependent lookup and shows the variant in failure output
// instead of the struct's raw bytes.
void PrintTo(const VariantRow& row, std::ostream* out) { *out << row.variant; }

// Variants of the SDK home whose SDK library lacks one name; each is its own process.
class MissingEntryPoint : public ::testing::TestWithParam<VariantRow> {
protected:
    harness::TestEnvironment env;
};

TEST_P(MissingEntryPoint, IsNamedOnceAndNothingAfterItIsBound) {
    const VariantRow& row = GetParam();
    const std::string home = harness::KorvexHome(row.variant);
    // Must precede the simulator control and the host below, so that both work with the variant's
    // home.
    platform::SetEnvironment("KORVEX_HOME", home.c_str());
    harness::SimControl sim(home);
    harness::AdapterHost host;
    HostDescriptor descriptor;
    EXPECT_EQ(host.GetVideoChannel(0, descriptor), 1);
    EXPECT_TRUE(host.errorText.Untouched()) << "an unloaded binding leaves the table empty";

    const std::vector<std::string> log = env.LogMessages();
    // The two counts work together: one report in total, and that one carries the row's name, so
    // no second lookup failed.
    EXPECT_EQ(CountContaining(log, "CKorvelAPIAccess::AssignProcAddress: Could not find "), 1u);
    EXPECT_EQ(CountContaining(log, std::string("CKorvelAPIAccess::AssignProcAddress: Could not find ") + row.missing),
              1u);
    EXPECT_EQ(CountContaining(log, "InitializeAdapter"), 0u) << "the SDK is not started";
    EXPECT_EQ(CountContaining(log, "GetVideoChannel: No further video channels found!"), 1u);

    const std::vector<std::string> journal = sim.Journal();
    EXPECT_EQ(CountContaining(journal, "KvxVersionQuery("), row.versionQueried ? 1u : 0u);
    EXPECT_EQ(CountContaining(journal, "KvxStartup"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Variants, MissingEntryPoint,
                         ::testing::Values(VariantRow{"no-chunk", "KvxChunkDataAccess", true},
                                           VariantRow{"no-version", "KvxVersionQuery", false}),
                         [](const ::testing::TestParamInfo<VariantRow>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the hyphenated variant would not do.
                             return std::string(info.param.missing);
                         });

TEST_F(BindingTest, SdkFolderWithoutLibrariesIsAQuietFailure) {
    const std::string home = harness::JoinPath(env.TempDir(), "empty-home");
    std::filesystem::create_directories(harness::JoinPath(home, "bin"));
    // The fixture's host already exists here, so the test relies on the home being read no earlier
    // than the channel request below.
    platform::SetEnvironment("KORVEX_HOME", home.c_str());
    HostDescriptor descriptor;
    EXPECT_EQ(host.GetVideoChannel(0, descriptor), 1);
    EXPECT_TRUE(host.errorText.Untouched());
    const std::vector<std::string> log = Log();
    EXPECT_EQ(CountContaining(log, "Could not find"), 0u) << "a library that does not load is not searched";
    EXPECT_EQ(CountContaining(log, "InitializeAdapter"), 0u);
    EXPECT_EQ(CountContaining(log, "GetVideoChannel: No further video channels found!"), 1u);
    EXPECT_TRUE(sim.Journal().empty()) << "the simulator of the default home was never called";
}

}  // namespace
