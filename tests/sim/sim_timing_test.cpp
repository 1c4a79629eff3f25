// The timing a simulated camera reports: "ResultingFrameRate" from the rate asked for, its switch,
// the sensor's limit and exposure plus read-out.
#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

// One case of the table below. The two strings are JSON fragments pasted into the configuration as
// they stand, so a fragment that isn't empty has to bring its own trailing comma; the exposure is
// instead written through the SDK once the camera is open.
struct TimingRow {
    const char* what;
    std::string camera;    // further camera members
    std::string features;  // further features, each followed by a comma
    double exposureUs;
    double resulting;
};

TEST(SimTiming, TheResultingFrameRateIsTheSlowestOfRateLimitAndExposure) {
    const std::string rate =
        R"({"name": "AcquisitionFrameRate", "type": "Float", "value": 25, "min": 1, "max": 1000},)";
    const std::string off = R"({"name": "AcquisitionFrameRateEnable", "type": "Bool", "value": false},)";
    // Worked rows: 35000 us of exposure plus 15000 us of read-out is 50000 us a frame, hence 20;
    // 1000 us alone would allow 1000, so the limit of 20 undercuts the 25 asked for. The fixed 500
    // stands although 0.1 s of exposure would allow only 10.
    const TimingRow rows[] = {
        {"the rate asked for", "", rate, 5000, 25},
        {"an exposure of 0.1 s allows no more than 10", "", rate, 100000, 10},
        {"exposure plus read-out", R"("readoutTime": 15000,)", rate, 35000, 20},
        {"the sensor's limit", R"("maxFrameRate": 20,)", rate, 1000, 20},
        {"the rate switched off: the sensor's limit", R"("maxFrameRate": 40,)", off + rate, 1000, 40},
        {"nothing said about timing", "", "", 100, 30},
        {"a fixed rate wins", R"("frameRate": 500,)", rate, 100000, 500},
    };
    for (const TimingRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row loads the library anew and installs its own camera before startup, so the
        // environment must be cleared first.
        ClearSimEnvironment();
        Sdk sdk;
        ASSERT_TRUE(sdk.Load());
        const std::string configuration = R"({"cameras": [{"id": "CAM", )" + row.camera + R"( "features": [)" +
                                          row.features +
                                          R"({"name": "ExposureTime", "type": "Float", "value": 100, "max": 1e7},
            {"name": "ResultingFrameRate", "type": "Float", "access": "RO"}]}]})";
        ASSERT_EQ(sdk.LoadConfiguration(configuration.c_str()), 0) << configuration;
        ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
        KvxHandle_t camera = nullptr;
        ASSERT_EQ(sdk.KvxCameraOpen("CAM", 1, &camera), KvxErrorSuccess);
        ASSERT_EQ(sdk.KvxFeatureFloatSet(camera, "ExposureTime", row.exposureUs), KvxErrorSuccess);
        double resulting = 0;
        ASSERT_EQ(sdk.KvxFeatureFloatGet(camera, "ResultingFrameRate", &resulting), KvxErrorSuccess);
        EXPECT_NEAR(resulting, row.resulting, 1e-6);
        // Tried after the reading, so the refused write cannot influence the value checked above.
        EXPECT_EQ(sdk.KvxFeatureFloatSet(camera, "ResultingFrameRate", 1), KvxErrorInvalidAccess) << "read-only";
        sdk.KvxShutdown();
        sdk.Unload();
    }
}

}  // namespace
}  // namespace simtest
