// A host that loads, uses and unloads the adapter again and again (rescans, reconnects) in one
// process: whatever a round takes of the process's limited things it gives back.
#include "platform/support/process_census.h"
#include "tests/adapter/adapter_fixture.h"

using harness::ConfigJson;
using harness::HostDescriptor;
using harness::SimCamera;

namespace {

// More rounds than a Windows process has TLS slots (1,088), so that a slot lost per round ends
// the process before the loop does.
constexpr int kRounds = 1200;
constexpr int kSettledRound = 10;

TEST(AdapterReload, RoundsOfLoadHandOutReleaseUnloadLeaveHandlesAndTlsSlotsAsTheyWere) {
    harness::TestEnvironment env;
    // Both SDK libraries stay loaded by the test itself, so that only the adapter comes and goes.
    harness::SimControl sim;
    harness::SimControl transform(harness::KorvexHome(), platform::kTransformLibraryFile);
    SimCamera camera;
    camera.streams = "plain";  // no packet-size negotiation to wait for
    sim.LoadConfiguration(ConfigJson({camera}));

    platform::ProcessCensus settled;
    for (int round = 1; round <= kRounds; ++round) {
        harness::AdapterHost host;
        HostDescriptor descriptor;
        ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << "round " << round << ": " << host.errorText.str();
        ASSERT_EQ(descriptor->status, 0) << "round " << round;
        ASSERT_EQ(host.Release(descriptor, 0), 0u) << "round " << round << ": " << host.errorText.str();
        host.Unload();
        if (round == kSettledRound) settled = platform::TakeProcessCensus();
    }
    const platform::ProcessCensus last = platform::TakeProcessCensus();
    EXPECT_GT(settled.handles, 0);
    EXPECT_EQ(last.handles, settled.handles) << "handles after round " << kSettledRound << " and " << kRounds;
    EXPECT_EQ(last.tlsSlots, settled.tlsSlots) << "TLS slots after round " << kSettledRound << " and " << kRounds;
}

}  // namespace
