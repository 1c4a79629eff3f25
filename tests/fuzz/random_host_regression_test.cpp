// random_host_regression_test.cpp - step lists the random host found faults with, shrunk, kept
// as cases of the ordinary suite: each replays through the host's door and every invariant holds.
#include <gtest/gtest.h>

#include "tests/fuzz/random_host_run.h"
#include "tests/fuzz/random_host_steps.h"

namespace {

using namespace randomhost;

void Replay(const char* steps) {
    Sequence sequence;
    ASSERT_TRUE(ParseSequence(steps, sequence)) << steps;
    const Outcome outcome = RunSequence(sequence);
    EXPECT_FALSE(outcome.failed) << "step " << outcome.step << ": " << outcome.what << "\n" << steps;
}

// Seed 1: the close at the hand-out fails (a text of GetVideoChannel), then a feature write names
// a channel that does not exist (a text of the callback prologue): two call sites.
TEST(RandomHostRegression, TwoCallSitesLogTheirTextsUnderTwoLineNumbers) {
    Replay(R"(seed 1 threads 1
camera 'DEV_RH0000' 64 14 'Mono8' 'Software' 0 0 0 0 1
camera 'DEV_RH0001' 80 46 'Mono8' '' 0 0 0 0 1
camera 'DEV_RH0002' 8 46 'BayerRG8' 'Software' 500 0 0 1 1
t0 HandOut ch=0 a=0 b=0 c=0 '' ''
t0 Write ch=4 a=0 b=0 c=0 'PixelFormat' 'BGR8'
)");
}

}  // namespace
