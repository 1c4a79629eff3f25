// adapter_fixture.h - one test host with its surroundings, set up in the order a host meets them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/harness/host_harness.h"
#include "tests/harness/sim_configs.h"

// Gives each test a fresh environment, simulator control and adapter host. Members are constructed
// in declaration order and destroyed in reverse, so the environment exists before the host and
// outlives it.
class AdapterTest : public ::testing::Test {
protected:
    std::vector<std::string> Log() const { return env.LogMessages(); }
    // Decided at run time from the SDK library's file name, not from a compiler macro.
    bool OnWindows() const { return std::string(platform::kSdkLibraryFile).find(".dll") != std::string::npos; }

    harness::TestEnvironment env;
    harness::SimControl sim;
    harness::AdapterHost host;
};

inline harness::SimCamera SecondCamera() {
    harness::SimCamera camera;
    camera.id = "DEV_AR0002";
    camera.model = "AR-1300C";
    camera.serial = "AR13-0002";
    camera.interface = "USB";
    camera.tlVendor = harness::JsonString("Arvendi Vision");
    camera.streams = "plain";
    return camera;
}
