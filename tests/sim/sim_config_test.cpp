// sim_config_test.cpp - reading configurations: feature types, generated features, refusals,
// and where the simulator looks for its file.
#include <cstring>

#include "platform/support/support.h"
#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

using SimConfiguration = SimTest;

// The configuration lists ten features by hand and has 243 generated. It is read by name, by count
// and as a list, which must all agree.
TEST_F(SimConfiguration, FeatureTypesReportTheirCodesAndGeneratedFeaturesFollow) {
    Start(R"({"cameras": [{"id": "T", "features": [
        {"name": "I", "type": "Int"}, {"name": "F", "type": "Float"}, {"name": "E", "type": "Enum"},
        {"name": "S", "type": "String"}, {"name": "B", "type": "Bool"}, {"name": "C", "type": "Command"},
        {"name": "R", "type": "Raw"}, {"name": "N", "type": "None"}, {"name": "U", "type": "Unknown"},
        {"name": "Odd", "type": "Int", "typeCode": 42, "value": 3}],
      "generatedFeatures": [{"count": 240, "prefix": "Gen", "type": "Int"},
                            {"count": 3, "prefix": "Flag", "type": "Bool", "value": true}]}]})");
    KvxHandle_t camera = Open("T");

    struct Row {
        const char* name;
        uint32_t code;
    };
    // The codes follow the order of the types from 1 for Int to 8 for None, with 0 for Unknown;
    // "typeCode" replaces the reported code by 42. Generated names are the prefix and a
    // three-digit number from 000, so a count of 240 ends at Gen239 and Gen240 is not found.
    const Row rows[] = {{"I", 1}, {"F", 2}, {"E", 3},    {"S", 4},      {"B", 5},      {"C", 6},       {"R", 7},
                        {"N", 8}, {"U", 0}, {"Odd", 42}, {"Gen000", 1}, {"Gen239", 1}, {"Flag000", 5}, {"Flag002", 5}};
    for (const Row& row : rows) {
        KvxFeatureInfo info{};
        ASSERT_EQ(sdk.KvxFeatureInfoQuery(camera, row.name, &info, sizeof info), KvxErrorSuccess) << row.name;
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.featureDataType, row.code) << row.name;
    }
    KvxFeatureInfo info{};
    EXPECT_EQ(sdk.KvxFeatureInfoQuery(camera, "Gen240", &info, sizeof info), KvxErrorNotFound);
    EXPECT_EQ(sdk.KvxFeatureInfoQuery(camera, "I", &info, sizeof info - 1), KvxErrorStructSize);

    // The reported code does not change how a feature behaves; generated ones take the template.
    int64_t odd = 0;
    // Although it reports 42, the feature still answers the integer call, as its "type" says.
    EXPECT_EQ(sdk.KvxFeatureIntGet(camera, "Odd", &odd), KvxErrorSuccess);
    EXPECT_EQ(odd, 3);
    KvxBool_t flag = 0;
    EXPECT_EQ(sdk.KvxFeatureBoolGet(camera, "Flag001", &flag), KvxErrorSuccess);
    EXPECT_EQ(flag, 1);

    uint32_t found = 0;
    // Without a list the call just tells the number of features, which sizes the list for the
    // second call.
    ASSERT_EQ(sdk.KvxFeaturesList(camera, nullptr, 0, &found, kKvxFeatureInfoSize), KvxErrorSuccess);
    ASSERT_EQ(found, 10u + 240u + 3u);
    std::vector<KvxFeatureInfo> list(found);
    ASSERT_EQ(sdk.KvxFeaturesList(camera, list.data(), found, &found, kKvxFeatureInfoSize), KvxErrorSuccess);
    EXPECT_STREQ(list[0].name, "I");
    // The list keeps the order of the configuration: hand-written features at 0 to 9, Gen at 10 to
    // 249 (10 + 239), Flag at 250 to 252.
    EXPECT_STREQ(list[10].name, "Gen000");
    EXPECT_STREQ(list[249].name, "Gen239");
    EXPECT_STREQ(list[252].name, "Flag002");
    EXPECT_EQ(sdk.KvxFeaturesList(camera, list.data(), 5, &found, kKvxFeatureInfoSize), KvxErrorMoreData);
    EXPECT_EQ(found, 253u) << "a short list learns the whole count";
    EXPECT_EQ(sdk.KvxFeaturesList(camera, list.data(), 5, nullptr, kKvxFeatureInfoSize), KvxErrorBadParameter);
    // The size given for one entry must be that of the struct; 80 is refused even though list and
    // counter are valid.
    EXPECT_EQ(sdk.KvxFeaturesList(camera, list.data(), 5, &found, 80), KvxErrorStructSize);
}

TEST_F(SimConfiguration, InvalidTextsAreRefusedAndTheOldConfigurationStays) {
    Start(R"({"cameras": [{"id": "KEPT"}]})");
    // Texts that fail at different depths, from broken JSON through a missing or repeated camera
    // ID to values that contradict their own feature. In the one with generated features, a count
    // of 2 with prefix X yields X000 and X001, and the first collides with the feature written by
    // hand.
    const char* const refused[] = {
        "{ not json",
        R"([1, 2])",
        R"({"cameras": [{"name": "no id"}]})",
        R"({"cameras": [{"id": "A"}, {"id": "A"}]})",
        R"({"cameras": [{"id": "A", "streams": "fast"}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "X", "type": "Integer"}]}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "X"}, {"name": "X"}]}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "X", "min": 5, "max": 1}]}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "X", "type": "Enum", "entries": ["On"], "value": "Off"}]}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "X", "access": "RX"}]}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "X", "type": "String", "value": "long", "maxLength": 2}]}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "X", "type": "Command", "completion": "later"}]}]})",
        R"({"cameras": [{"id": "A", "generatedFeatures": [{"count": 2, "prefix": "X"}], "features": [{"name": "X000"}]}]})",
        R"({"faults": [{"status": -13}]})",
    };
    for (const char* text : refused) EXPECT_EQ(sdk.LoadConfiguration(text), -1) << text;
    EXPECT_EQ(sdk.LoadConfiguration(nullptr), -1);
    // Asked after the whole list of refusals, so it covers what any one of them might have done to
    // the loaded camera.
    Info("KEPT");
    // Hand-written files may carry comments.
    EXPECT_EQ(sdk.LoadConfiguration("{ // the one camera\n \"cameras\": [{\"id\": \"C\"}] }"), 0);
    Info("C");
}

// The look-up runs again at every start from zero, so one process can walk through all places.
TEST(SimConfigurationLookUp, EnvironmentThenHomeThenDemoAndAnExplicitOneStays) {
    ClearSimEnvironment();
    const std::string dir = UniqueTempDir("kvxsim-lookup-");
    const std::string file = dir + "/named.json";
    const std::string broken = dir + "/broken.json";
    const std::string home = dir + "/home";
    std::filesystem::create_directories(home + "/config");
    WriteFile(file,
              R"({"cameras": [{"id": "FROM_ENV", "features": [{"name": "Width", "value": 640, "increment": 8}]}]})");
    WriteFile(broken, R"({"cameras": [)");
    WriteFile(home + "/config/cameras.json", R"({"cameras": [{"id": "FROM_HOME"}]})");

    // Both places are valid at first, so the first session shows that the named file wins over the
    // home directory.
    platform::SetEnvironment("KVXSIM_CONFIG", file.c_str());
    platform::SetEnvironment("KORVEX_HOME", home.c_str());
    Sdk sdk;
    ASSERT_TRUE(sdk.Load());
    auto knows = [&sdk](const char* id) {
        KvxCameraInfo info{};
        return sdk.KvxCameraInfoQuery(id, &info, sizeof info) == KvxErrorSuccess;
    };
    // Runs the body between a startup and a shutdown. An ASSERT that fails in the body leaves just
    // the body, so the shutdown still follows; if the startup fails, the body is not run.
    auto session = [&sdk](const std::function<void()>& body) {
        ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
        body();
        sdk.KvxShutdown();
    };

    // Kept across the sessions on purpose: the later ones compare the handle and read the text
    // through the old pointer.
    KvxHandle_t first = nullptr;
    const char* firstId = nullptr;
    session([&] {
        EXPECT_TRUE(knows("FROM_ENV"));
        EXPECT_FALSE(knows("FROM_HOME"));
        ASSERT_EQ(sdk.KvxCameraOpen("FROM_ENV", 1, &first), KvxErrorSuccess);
        // 320 is a multiple of the increment 8 and differs from the 640 in the file, so finding it
        // in the next session shows that the value was kept and not read anew.
        EXPECT_EQ(sdk.KvxFeatureIntSet(first, "Width", 320), KvxErrorSuccess);
        KvxCameraInfo info{};
        ASSERT_EQ(sdk.KvxCameraInfoQuery("FROM_ENV", &info, sizeof info), KvxErrorSuccess);
        firstId = info.cameraId;
    });
    // An unchanged file keeps cameras, handles, texts and values as they were.
    session([&] {
        KvxHandle_t again = nullptr;
        ASSERT_EQ(sdk.KvxCameraOpen("FROM_ENV", 1, &again), KvxErrorSuccess);
        EXPECT_EQ(again, first);
        int64_t width = 0;
        EXPECT_EQ(sdk.KvxFeatureIntGet(again, "Width", &width), KvxErrorSuccess);
        EXPECT_EQ(width, 320);
        KvxCameraInfo info{};
        ASSERT_EQ(sdk.KvxCameraInfoQuery("FROM_ENV", &info, sizeof info), KvxErrorSuccess);
        // Compares the pointers and not the characters: the very same text must come back.
        EXPECT_EQ(info.cameraId, firstId);
    });
    // A changed file is a new set of cameras; the old texts stay readable.
    WriteFile(file, R"({"cameras": [{"id": "FROM_ENV", "features": [{"name": "Width", "value": 800}]}]})");
    session([&] {
        KvxHandle_t fresh = nullptr;
        ASSERT_EQ(sdk.KvxCameraOpen("FROM_ENV", 1, &fresh), KvxErrorSuccess);
        EXPECT_NE(fresh, first);
        EXPECT_EQ(sdk.KvxCameraClose(first), KvxErrorBadHandle);
        int64_t width = 0;
        EXPECT_EQ(sdk.KvxFeatureIntGet(fresh, "Width", &width), KvxErrorSuccess);
        EXPECT_EQ(width, 800);
        // Reads through the pointer taken two sessions earlier, after the camera it belonged to
        // was replaced.
        EXPECT_STREQ(firstId, "FROM_ENV");
    });

    // A null value removes the variable, so the look-up goes on to config/cameras.json below the
    // home directory.
    platform::SetEnvironment("KVXSIM_CONFIG", nullptr);
    session([&] { EXPECT_TRUE(knows("FROM_HOME")); });

    // A named file that cannot be read leads straight to the demo cameras. The home directory
    // still holds a valid configuration and is passed over; the missing file below is treated the
    // same way.
    platform::SetEnvironment("KVXSIM_CONFIG", broken.c_str());
    session([&] {
        EXPECT_TRUE(knows("DEV_000F315C0001"));
        EXPECT_FALSE(knows("FROM_HOME"));
    });
    platform::SetEnvironment("KVXSIM_CONFIG", (dir + "/missing.json").c_str());
    session([&] { EXPECT_TRUE(knows("DEV_000F315C0001")); });

    platform::SetEnvironment("KVXSIM_CONFIG", nullptr);
    platform::SetEnvironment("KORVEX_HOME", dir.c_str());  // a home without a configuration
    session([&] { EXPECT_TRUE(knows("DEV_000F315C0001")); });

    // Loaded by call and not found by look-up, so it survives the next startup even though the
    // variable names a valid file again.
    ASSERT_EQ(sdk.LoadConfiguration(R"({"cameras": [{"id": "EXPLICIT"}]})"), 0);
    platform::SetEnvironment("KVXSIM_CONFIG", file.c_str());
    session([&] {
        EXPECT_TRUE(knows("EXPLICIT"));
        EXPECT_FALSE(knows("FROM_ENV"));
    });
    // The module is unloaded before its files are deleted. The removal reports errors through the
    // code and does not throw, so a leftover directory cannot fail the test.
    sdk.Unload();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TEST(SimConfigurationDemo, HasTheGigeMonoAndTheUsbColourCamera) {
    ClearSimEnvironment();
    Sdk sdk;
    ASSERT_TRUE(sdk.Load());
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    uint32_t found = 0;
    KvxCameraInfo list[2] = {};
    ASSERT_EQ(sdk.KvxCamerasList(list, 2, &found, sizeof list[0]), KvxErrorSuccess);
    ASSERT_EQ(found, 2u);

    struct Row {
        const char* exposure;
        const char* format;
        int64_t width, height;
        const char* vendorPart;
        bool gigeStream;
    };
    // In the order in which the SDK lists the cameras; the loop pairs row and camera by index. The
    // exposure feature has a different name on each of the two.
    const Row rows[] = {{"ExposureTime", "Mono8", 2448, 2048, "Quellin Imaging", true},
                        {"ExposureTimeAbs", "BayerRG8", 1920, 1200, "Arvendi", false}};
    for (size_t i = 0; i < 2; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(list[i].cameraId);
        KvxHandle_t camera = nullptr;
        ASSERT_EQ(sdk.KvxCameraOpen(list[i].cameraId, 1, &camera), KvxErrorSuccess);
        int64_t width = 0, height = 0;
        EXPECT_EQ(sdk.KvxFeatureIntGet(camera, "Width", &width), KvxErrorSuccess);
        EXPECT_EQ(sdk.KvxFeatureIntGet(camera, "Height", &height), KvxErrorSuccess);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
        const char* format = nullptr;
        EXPECT_EQ(sdk.KvxFeatureEnumGet(camera, "PixelFormat", &format), KvxErrorSuccess);
        EXPECT_STREQ(format, row.format);
        double exposure = 0;
        EXPECT_EQ(sdk.KvxFeatureFloatGet(camera, row.exposure, &exposure), KvxErrorSuccess);
        uint32_t payload = 0;
        EXPECT_EQ(sdk.KvxPayloadSizeGet(camera, &payload), KvxErrorSuccess);
        // One byte a pixel and no chunk data: 2448 x 2048 = 5,013,504 bytes for the first camera,
        // 1920 x 1200 = 2,304,000 for the second.
        EXPECT_EQ(payload, static_cast<uint32_t>(width * height));
        for (const char* name : {"TriggerMode", "TriggerSource", "TriggerActivation", "TriggerSelector", "ExposureMode",
                                 "AcquisitionMode"}) {
            const char* value = nullptr;
            EXPECT_EQ(sdk.KvxFeatureEnumGet(camera, name, &value), KvxErrorSuccess) << name;
        }
        for (const char* name : {"AcquisitionStart", "AcquisitionStop", "TriggerSoftware"}) {
            // The software trigger comes after the stop and must be accepted all the same: the
            // command exists and runs even when no acquisition does.
            EXPECT_EQ(sdk.KvxFeatureCommandRun(camera, name), KvxErrorSuccess) << name;
        }
        double temperature = 0;
        EXPECT_EQ(sdk.KvxFeatureFloatGet(camera, "DeviceTemperature", &temperature), KvxErrorSuccess);

        char vendor[128] = {};
        uint32_t filled = 0;
        ASSERT_EQ(sdk.KvxFeatureStringGet(list[i].transportLayer, "TLVendorName", vendor, sizeof vendor, &filled),
                  KvxErrorSuccess);
        EXPECT_NE(std::strstr(vendor, row.vendorPart), nullptr) << vendor;
        ASSERT_EQ(list[i].streamCount, 1u);
        int64_t packetSize = 0;
        // Compares whether the read succeeded with whether it should: the packet size has to be
        // there on the GigE stream and must be missing on the USB one.
        EXPECT_EQ(sdk.KvxFeatureIntGet(list[i].streams[0], "GVSPPacketSize", &packetSize) == KvxErrorSuccess,
                  row.gigeStream);
    }
    // The GigE camera's vendor name has words on both sides of the maker's name.
    char vendor[128] = {};
    uint32_t filled = 0;
    ASSERT_EQ(sdk.KvxFeatureStringGet(list[0].transportLayer, "TLVendorName", vendor, sizeof vendor, &filled), 0);
    EXPECT_NE(std::string(vendor), "Quellin Imaging");
    // A result of 0 would mean that the text starts with the maker's name. A name that is not
    // found at all would pass here, but the search in the loop above has ruled that out.
    EXPECT_NE(std::string(vendor).find("Quellin Imaging"), 0u);
}

}  // namespace
}  // namespace simtest
