// sim_library_test.cpp - what the built libraries export, and the image transform library in the
// simulator's home.
#include <cstring>

#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

// Turns an entry point list into strings: the name is kept, the return type and parameters are
// dropped. The tables below therefore follow the lists in the headers without being edited by
// hand.
#define SIMTEST_NAME(name, ret, params) #name,
const char* const kSdkNames[] = {KVX_SDK_ENTRY_POINTS(SIMTEST_NAME)};
const char* const kTransformNames[] = {KVX_TRANSFORM_ENTRY_POINTS(SIMTEST_NAME)};
#undef SIMTEST_NAME
#define SIMTEST_CONTROL(name) #name,
const char* const kCommonControls[] = {KVXSIM_COMMON_CONTROLS(SIMTEST_CONTROL)};
const char* const kCameraControls[] = {KVXSIM_CAMERA_CONTROLS(SIMTEST_CONTROL)};
#undef SIMTEST_CONTROL

// One simulator home to load. The missing name is compared with the whole SDK table, so a row can
// allow for one absent entry point at most.
struct HomeRow {
    const char* variant;
    const char* missing;  // the one SDK entry point this home's KvxC lacks
};

TEST(SimLibraries, EveryHomeHasBothLibrariesWithTheirEntryPoints) {
    // The counts are pinned at compile time. Adding or removing an entry point in a list stops the
    // build here until the number is changed on purpose.
    static_assert(sizeof kSdkNames / sizeof *kSdkNames == 56, "");
    static_assert(sizeof kTransformNames / sizeof *kTransformNames == 12, "");
    ClearSimEnvironment();
    const HomeRow rows[] = {{"", ""}, {"no-chunk", "KvxChunkDataAccess"}, {"no-version", "KvxVersionQuery"}};
    for (const HomeRow& row : rows) {
        SCOPED_TRACE(std::string("home ") + row.variant);
        Sdk sdk;
        ASSERT_TRUE(sdk.Load(row.variant));
        for (const char* name : kSdkNames) {
            // Two truth values are compared, so the check works both ways: a name that should be
            // there but is absent fails, and so does the row's missing name if the library exports
            // it after all.
            EXPECT_EQ(sdk.Symbol(name) == nullptr, std::strcmp(name, row.missing) == 0) << name;
        }
        for (const char* name : kCommonControls) EXPECT_NE(sdk.Symbol(name), nullptr) << name;
        for (const char* name : kCameraControls) EXPECT_NE(sdk.Symbol(name), nullptr) << name;
        // A variant is a whole SDK otherwise: it starts and lists the demo cameras.
        ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
        uint32_t found = 0;
        // With no list and capacity 0 the call just counts the cameras.
        EXPECT_EQ(sdk.KvxCamerasList(nullptr, 0, &found, kKvxCameraInfoSize), KvxErrorSuccess);
        EXPECT_EQ(found, 2u);
        sdk.KvxShutdown();
        sdk.Unload();

        Transform transform;
        ASSERT_TRUE(transform.Load(row.variant));
        for (const char* name : kTransformNames) EXPECT_NE(transform.Symbol(name), nullptr) << name;
        for (const char* name : kCommonControls) EXPECT_NE(transform.Symbol(name), nullptr) << name;
        // The transform library shares the common controls but has none of the camera ones, so
        // these members stay null after a load. A caller must not use them on a Transform.
        // KvxStartup is absent too: the SDK's entry points are not exported from here.
        EXPECT_EQ(transform.AddCameraAfterNextCount, nullptr);
        EXPECT_EQ(transform.SetFeatureAccess, nullptr);
        EXPECT_EQ(transform.ReadFeature, nullptr);
        EXPECT_EQ(transform.Symbol("KvxStartup"), nullptr);
        transform.Unload();
    }
}

TEST(SimLibraries, VersionQueryWorksBeforeStartupAndChecksItsSize) {
    ClearSimEnvironment();
    Sdk sdk;
    ASSERT_TRUE(sdk.Load());
    KvxVersionInfo version{};
    ASSERT_EQ(sdk.KvxVersionQuery(&version, sizeof version), KvxErrorSuccess);
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.minor, 5u);
    EXPECT_EQ(version.patch, 0u);

    // A configuration is accepted before any start, and the version query further down reports its
    // numbers without one.
    ASSERT_EQ(sdk.LoadConfiguration(R"({"sdkVersion": [2, 0, 9]})"), 0);
    // The size 11 is one byte short of the three 32-bit fields, which take 12. The sevens show
    // that the refused call wrote nothing.
    KvxVersionInfo untouched{7, 7, 7};
    EXPECT_EQ(sdk.KvxVersionQuery(&untouched, 11), KvxErrorStructSize);
    EXPECT_EQ(untouched.major, 7u);
    EXPECT_EQ(sdk.KvxVersionQuery(nullptr, sizeof version), KvxErrorBadParameter);
    ASSERT_EQ(sdk.KvxVersionQuery(&version, sizeof version), KvxErrorSuccess);
    EXPECT_EQ(version.major, 2u);
    EXPECT_EQ(version.minor, 0u);
    EXPECT_EQ(version.patch, 9u);
    // Everything else waits for the start.
    uint32_t found = 99;
    EXPECT_EQ(sdk.KvxCamerasList(nullptr, 0, &found, kKvxCameraInfoSize), KvxErrorApiNotStarted);
    EXPECT_EQ(found, 99u);
}

TEST(SimTransform, VersionIsPackedFromTheConfigurationWithoutAnyStart) {
    struct Row {
        const char* configuration;
        uint32_t packed;
    };
    const Row rows[] = {
        {"", 0x02010007u},
        {R"({"imageTransformVersion": "1.2.3.4"})", 0x01020304u},
        {R"({"imageTransformVersion": "255.0.16.1"})", 0xFF001001u},
        {R"({"imageTransformVersion": 305419896})", 0x12345678u},
    };
    ClearSimEnvironment();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.configuration);
        Transform transform;
        ASSERT_TRUE(transform.Load());
        // A row without text skips the load, and the query then answers with what the library
        // reports unconfigured.
        if (*row.configuration != '\0') {
            ASSERT_EQ(transform.LoadConfiguration(row.configuration), 0);
        }
        uint32_t version = 0;
        EXPECT_EQ(transform.KvxGetImageTransformVersion(&version), KvxErrorSuccess);
        EXPECT_EQ(version, row.packed);
        transform.Unload();
    }
    Transform transform;
    ASSERT_TRUE(transform.Load());
    // Refused here: five parts, a part above 255, an empty part, and a value that is neither a
    // string nor a number.
    for (const char* bad : {R"({"imageTransformVersion": "1.2.3.4.5"})", R"({"imageTransformVersion": "1.256"})",
                            R"({"imageTransformVersion": "1..2"})", R"({"imageTransformVersion": true})"}) {
        EXPECT_EQ(transform.LoadConfiguration(bad), -1) << bad;
    }
}

// The simulator's home ships the real library (its conversions are tested in tests/transform) and
// frames every call with its journal and faults.
TEST(SimTransform, ConvertsForRealAndJournalsAndFailsOnDemand) {
    ClearSimEnvironment();
    Transform transform;
    ASSERT_TRUE(transform.Load());
    // A flat BayerRG8 mosaic of 4 x 2: red 200, green 100, blue 30.
    uint8_t mosaic[8] = {200, 100, 200, 100, 100, 30, 100, 30};
    // RGB8 takes three bytes a pixel: 4 * 2 * 3 = 24. The zeros differ from all three expected
    // colours, so an unwritten pixel is noticed.
    uint8_t rgb[24] = {};
    // Just the structure size and the data pointer are set by hand. The info part is filled by
    // KvxSetImageInfoFromPixelFormat below, which has to run for both images before the transform.
    KvxImage source{kKvxImageSize, 0, mosaic, {}};
    KvxImage destination{kKvxImageSize, 0, rgb, {}};
    EXPECT_EQ(transform.KvxSetImageInfoFromPixelFormat(0x01080009, 4, 2, &source), KvxErrorSuccess);
    EXPECT_EQ(transform.KvxSetImageInfoFromPixelFormat(kKvxPixelFormatRgb8, 4, 2, &destination), KvxErrorSuccess);
    EXPECT_EQ(destination.info.width * destination.info.height, 8u);
    EXPECT_EQ(transform.KvxImageTransform(&source, &destination, nullptr, 0), KvxErrorSuccess);
    // In a flat mosaic, neighbours of one colour are equal, so interpolation gives the same values
    // everywhere. All 8 pixels, those at the border included, must come out as 200, 100, 30.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rgb[3 * i], 200);
        EXPECT_EQ(rgb[3 * i + 1], 100);
        EXPECT_EQ(rgb[3 * i + 2], 30);
    }
    EXPECT_EQ(transform.KvxSetImageInfoFromPixelFormat(0x02300018, 4, 2, &source), KvxErrorNotSupported);
    EXPECT_EQ(transform.KvxSetGammaCorrection(2.5f, nullptr), KvxErrorNotImplemented);

    // The fault is good for one call. Setting the first byte to 1 beforehand makes a conversion
    // visible, as it would put 200 back; the 1 that remains shows that the faulted call did no
    // work.
    transform.InjectFault("KvxImageTransform", nullptr, KvxErrorOther, 1);
    rgb[0] = 1;
    EXPECT_EQ(transform.KvxImageTransform(&source, &destination, nullptr, 0), KvxErrorOther);
    EXPECT_EQ(rgb[0], 1);
    transform.InjectFault("KvxGetImageTransformVersion", nullptr, KvxErrorInternalFault, 1);
    // The faulted query leaves 77 in place. The next one succeeds because the single hit is used
    // up.
    uint32_t version = 77;
    EXPECT_EQ(transform.KvxGetImageTransformVersion(&version), KvxErrorInternalFault);
    EXPECT_EQ(version, 77u);
    EXPECT_EQ(transform.KvxGetImageTransformVersion(&version), KvxErrorSuccess);

    // Pixel formats appear in decimal (0x01080009 is 17301513) and pointers just as ptr or null,
    // so the lines do not depend on addresses. Faulted calls are recorded as well, with the
    // injected status.
    const std::vector<std::string> expected = {
        "KvxSetImageInfoFromPixelFormat(17301513, 4, 2, ptr) -> 0",
        "KvxSetImageInfoFromPixelFormat(35127316, 4, 2, ptr) -> 0",
        "KvxImageTransform(ptr, ptr, null, 0) -> 0",
        "KvxSetImageInfoFromPixelFormat(36700184, 4, 2, ptr) -> -18",
        "KvxSetGammaCorrection(2.5, null) -> -17",
        "KvxImageTransform(ptr, ptr, null, 0) -> -13",
        "KvxGetImageTransformVersion() -> -1",
        "KvxGetImageTransformVersion() -> 0",
    };
    EXPECT_EQ(transform.Journal(), expected);
}

}  // namespace
}  // namespace simtest
