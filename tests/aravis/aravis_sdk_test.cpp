// aravis_sdk_test.cpp - the Aravis SDK home against Aravis's simulated GigE Vision camera,
// through the camera SDK contract alone: the library is loaded and bound by path as the adapter
// binds it. Runs only inside with_fake_camera.sh; all cases share one camera process, so each
// case leaves the camera closed and the case that kills the camera comes last.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "binding/korvel_api_access.h"
#include "platform/platform.h"
#include "tests/aravis/fake_camera_support.h"
#include "tests/aravis/glib_message_guard.h"
#include "tests/harness/host_harness.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the cases of a suite. googletest runs the suite set-up once per fixture class, and
// AravisFrames inherits it, so the library is loaded, started and shut down once for each of the
// two fixtures.
std::unique_ptr<CKorvelAPIAccess> sdk;

// The features of the fake camera's node map that the cases rely on.
struct ExpectedFeature {
    // The listing and the query by name are both searched for this exact text.
    const char* name;
    uint32_t type;
    // The full path from the root with a leading slash; an empty text means that no category holds
    // the node.
    const char* category;
};
// Each row is checked twice, once in the full listing and once by a query by name, so that both
// ways must agree on type and category.
constexpr ExpectedFeature kExpectedFeatures[] = {
    {"DeviceVendorName", KvxFeatureDataString, "/DeviceControl"},
    {"Width", KvxFeatureDataInt, "/ImageFormatControl"},
    {"PixelFormat", KvxFeatureDataEnum, "/ImageFormatControl"},
    {"AcquisitionStart", KvxFeatureDataCommand, "/AcquisitionControl"},
    {"ExposureTimeAbs", KvxFeatureDataFloat, "/AcquisitionControl"},
    {"PayloadSize", KvxFeatureDataInt, "/TransportLayerControl"},
    // In a category that Root does not hold, and in none at all.
    {"GainRaw", KvxFeatureDataInt, "/AnalogControl"},
    {"AcquisitionFrameRate", KvxFeatureDataFloat, ""},
    {"TestBoolean", KvxFeatureDataBool, ""},
    {"StructEntry_0_15", KvxFeatureDataInt, ""},
};

// Holds one camera handle per case. googletest builds a new fixture object for each case, so the
// handle starts out null, while the loaded library carries over from case to case.
class AravisSdk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sdk = std::make_unique<CKorvelAPIAccess>(harness::KorvexHome("aravis"));
        // A fatal assertion only leaves this function. SetUp therefore checks the library again
        // before a case calls through it.
        ASSERT_TRUE(sdk->IsLoaded()) << "the Aravis SDK home lacks an entry point";
        // Before the start only the version answers.
        uint32_t count = 0;
        // The start must not have happened yet at this point: the same call succeeds after
        // KvxStartup, so its place before the start is what this line tests.
        EXPECT_EQ(sdk->KvxCamerasList(nullptr, 0u, &count, kKvxCameraInfoSize), KvxErrorApiNotStarted);
        ASSERT_EQ(sdk->KvxStartup(nullptr), KvxErrorSuccess);
    }
    static void TearDownTestSuite() {
        // The set-up may have stopped at a library that did not load, so the shutdown is called
        // only when the entry points are bound.
        if (sdk && sdk->IsLoaded()) sdk->KvxShutdown();
        sdk.reset();
    }

    void SetUp() override { ASSERT_TRUE(sdk && sdk->IsLoaded()); }
    // Runs even when a fatal assertion cut the case short, so a camera left open is closed here
    // and the next case can open it. The GLib check comes after the close so that warnings raised
    // by the close are not missed.
    void TearDown() override {
        if (camera) sdk->KvxCameraClose(camera);
        fakecam::ExpectNoGlibWarnings();
    }

    // A fatal assertion here leaves only this helper and not the case that called it; the case
    // then goes on with whatever handle it has.
    void Open() { ASSERT_EQ(sdk->KvxCameraOpen(fakecam::kCameraId, KvxAccessModeFull, &camera), KvxErrorSuccess); }
    void Close() {
        ASSERT_EQ(sdk->KvxCameraClose(camera), KvxErrorSuccess);
        // Cleared so that TearDown does not close the same handle a second time, which the library
        // answers with KvxErrorBadHandle. If the close fails, the handle stays set and TearDown
        // tries again.
        camera = nullptr;
    }
    // Asks the open camera for its record and returns its first stream, or null if it has none.
    // The checks are EXPECT because googletest's fatal assertions cannot be used in a function
    // that returns a value.
    KvxHandle_t Stream() {
        KvxCameraInfo info = {};
        EXPECT_EQ(sdk->KvxCameraInfoQueryByHandle(camera, &info, kKvxCameraInfoSize), KvxErrorSuccess);
        return info.streamCount > 0 ? info.streams[0] : nullptr;
    }
    int64_t Int(const char* name) {
        // Starts at -1, which none of the sizes and registers read through this helper is expected
        // to hold, so a read that fails without writing does not look like a plausible zero.
        int64_t value = -1;
        EXPECT_EQ(sdk->KvxFeatureIntGet(camera, name, &value), KvxErrorSuccess) << name;
        return value;
    }

    // Null means that no camera is open; Close and TearDown rely on this.
    KvxHandle_t camera = nullptr;
};

TEST_F(AravisSdk, ListsTheFakeCameraWithItsIdentityAndTransportLayer) {
    KvxVersionInfo version = {};
    EXPECT_EQ(sdk->KvxVersionQuery(&version, sizeof version), KvxErrorSuccess);
    // The SDK home must report Aravis's own version numbers, so the expected values come from
    // Aravis and not from constants that would age with each update.
    EXPECT_EQ(version.major, arv_get_major_version());
    EXPECT_EQ(version.minor, arv_get_minor_version());

    uint32_t count = 0;
    // A null array with room for 0 records asks for the count alone and succeeds.
    ASSERT_EQ(sdk->KvxCamerasList(nullptr, 0u, &count, kKvxCameraInfoSize), KvxErrorSuccess);
    ASSERT_EQ(count, 1u) << "the namespace holds exactly one camera";
    KvxCameraInfo records[2] = {};
    uint32_t found = 0;
    // A real array with room for 0 records is a list that is too short: the call reports
    // KvxErrorMoreData and still tells how many cameras there are.
    EXPECT_EQ(sdk->KvxCamerasList(records, 0u, &found, kKvxCameraInfoSize), KvxErrorMoreData);
    EXPECT_EQ(found, 1u);
    // The caller passes the size of its record so that a mismatch between the two sides is
    // noticed. A size of 79 is refused although the array has room for the camera.
    EXPECT_EQ(sdk->KvxCamerasList(records, 2u, &found, 79u), KvxErrorStructSize);
    ASSERT_EQ(sdk->KvxCamerasList(records, 2u, &found, kKvxCameraInfoSize), KvxErrorSuccess);
    ASSERT_EQ(found, 1u);
    const KvxCameraInfo& info = records[0];
    EXPECT_STREQ(info.cameraId, fakecam::kCameraId);
    EXPECT_STREQ(info.cameraName, "Aravis Fake");
    EXPECT_STREQ(info.model, fakecam::kModel);
    EXPECT_STREQ(info.serial, fakecam::kSerial);
    EXPECT_STREQ(info.interfaceId, "GigEVision");
    EXPECT_EQ(info.accessModes, KvxAccessModeFull);
    ASSERT_EQ(info.streamCount, 1u);
    // Fatal, because the handle comparison further down reads the first element of this array.
    ASSERT_NE(info.streams, nullptr);

    // The transport layer answers without the camera being open.
    char vendor[128] = {};
    uint32_t filled = 0;
    EXPECT_EQ(sdk->KvxFeatureStringGet(info.transportLayer, "TLVendorName", vendor, 128u, &filled), KvxErrorSuccess);
    EXPECT_STREQ(vendor, "Aravis");
    // The length counts the terminating zero: six letters of "Aravis" and one more make 7.
    EXPECT_EQ(filled, 7u);
    char model[64] = {};
    EXPECT_EQ(sdk->KvxFeatureStringGet(info.transportLayer, "TLModelName", model, 64u, &filled), KvxErrorSuccess);
    EXPECT_STREQ(model, "GigEVision");

    KvxCameraInfo byId = {};
    EXPECT_EQ(sdk->KvxCameraInfoQuery(fakecam::kCameraId, &byId, kKvxCameraInfoSize), KvxErrorSuccess);
    // Compares the addresses of the stream arrays and not their contents: the query by identifier
    // must hand out the same array as the listing did.
    EXPECT_EQ(byId.streams, info.streams);
    EXPECT_STREQ(byId.serial, fakecam::kSerial);

    Open();
    KvxCameraInfo byHandle = {};
    EXPECT_EQ(sdk->KvxCameraInfoQueryByHandle(camera, &byHandle, kKvxCameraInfoSize), KvxErrorSuccess);
    EXPECT_STREQ(byHandle.cameraId, fakecam::kCameraId);
    // The stream handle listed while the camera was closed must be the one the open camera
    // reports, so a host may keep handles it took from the listing.
    EXPECT_EQ(byHandle.streams[0], info.streams[0]);
    EXPECT_EQ(byHandle.transportLayer, info.transportLayer);
}

TEST_F(AravisSdk, OpensOnceWithFullAccessAndClosesCleanly) {
    KvxHandle_t other = nullptr;
    // Tried while the camera is still closed, so the refusal can only come from the access mode
    // and not from the camera being in use.
    EXPECT_EQ(sdk->KvxCameraOpen(fakecam::kCameraId, 2u, &other), KvxErrorNotSupported);
    Open();
    EXPECT_EQ(sdk->KvxCameraOpen(fakecam::kCameraId, KvxAccessModeFull, &other), KvxErrorInvalidAccess);
    // Taken while the camera is open, to show below that closing the camera makes its stream
    // handle invalid as well.
    KvxHandle_t stream = Stream();
    EXPECT_GT(Int("Width"), 0);
    // Close clears the member, so the old value is kept here for the calls that must be refused.
    KvxHandle_t closed = camera;
    Close();
    int64_t value = 0;
    EXPECT_EQ(sdk->KvxFeatureIntGet(closed, "Width", &value), KvxErrorBadHandle);
    EXPECT_EQ(sdk->KvxFeatureIntGet(stream, "GVSPPacketSize", &value), KvxErrorBadHandle);
    EXPECT_EQ(sdk->KvxCameraClose(closed), KvxErrorBadHandle);
    // The address of a local variable was never handed out as a handle. The library has to
    // recognise that it does not know it, and must not read through it.
    EXPECT_EQ(sdk->KvxFeatureIntGet(&value, "Width", &value), KvxErrorBadHandle);
    // The same camera opens again under the same handle.
    Open();
    // Because the handle is the same, a copy that was refused a moment ago becomes valid again
    // after the second open.
    EXPECT_EQ(camera, closed);
}

TEST_F(AravisSdk, ListsTheNodeMapAsFeaturesWithTypesAndCategories) {
    Open();
    uint32_t count = 0;
    ASSERT_EQ(sdk->KvxFeaturesList(camera, nullptr, 0u, &count, kKvxFeatureInfoSize), KvxErrorSuccess);
    ASSERT_GT(count, 20u);
    std::vector<KvxFeatureInfo> features(count);
    uint32_t found = 0;
    // With room for 3 records the call reports KvxErrorMoreData, and the count it returns is the
    // full number of features, not the 3 that fit. The list of enumeration entries behaves
    // differently and returns the number filled in.
    EXPECT_EQ(sdk->KvxFeaturesList(camera, features.data(), 3u, &found, kKvxFeatureInfoSize), KvxErrorMoreData);
    EXPECT_EQ(found, count);
    ASSERT_EQ(sdk->KvxFeaturesList(camera, features.data(), count, &found, kKvxFeatureInfoSize), KvxErrorSuccess);
    for (const ExpectedFeature& expected : kExpectedFeatures) {
        SCOPED_TRACE(expected.name);
        const KvxFeatureInfo* listed = nullptr;
        // Takes the last record with this name; a name that occurs twice is caught by the set
        // further down.
        for (const KvxFeatureInfo& f : features)
            if (std::strcmp(f.name, expected.name) == 0) listed = &f;
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->featureDataType, expected.type);
        EXPECT_STREQ(listed->category, expected.category);
        KvxFeatureInfo queried = {};
        ASSERT_EQ(sdk->KvxFeatureInfoQuery(camera, expected.name, &queried, kKvxFeatureInfoSize), KvxErrorSuccess);
        EXPECT_EQ(queried.featureDataType, expected.type);
        EXPECT_STREQ(queried.category, expected.category);
    }
    // Categories are the listing's structure, enumeration entries an enumeration's values and the
    // port the way to the device: none of them is a feature. Each node is listed once.
    std::set<std::string> names;
    for (const KvxFeatureInfo& f : features) {
        EXPECT_NE(f.featureDataType, KvxFeatureDataNone) << f.name;
        // The insertion reports false for a name that is already in the set, which is how a node
        // reached along two paths of the node map would show.
        EXPECT_TRUE(names.insert(f.name).second) << f.name << " listed twice";
    }
    for (const char* notAFeature : {"Root", "AnalogControl", "Mono8", "Device"})
        EXPECT_EQ(names.count(notAFeature), 0u) << notAFeature;
    KvxFeatureInfo width = {};
    ASSERT_EQ(sdk->KvxFeatureInfoQuery(camera, "Width", &width, kKvxFeatureInfoSize), KvxErrorSuccess);
    EXPECT_STREQ(width.description, "Width of image, in pixels.");
    EXPECT_STREQ(width.sfncNamespace, "Standard");
    EXPECT_EQ(width.featureFlags, 0x3u);  // readable and writable
    KvxFeatureInfo start = {};
    ASSERT_EQ(sdk->KvxFeatureInfoQuery(camera, "AcquisitionStart", &start, kKvxFeatureInfoSize), KvxErrorSuccess);
    EXPECT_EQ(start.featureFlags, 0x2u);  // writable only

    // The texts outlive the camera's session: hosts keep the records after a close.
    const char* name = features[0].name;
    // The copy is made while the camera is open. The comparison after the close reads the
    // characters through the old pointer again, so it fails if the library changed the text with
    // the session.
    const std::string copy = name;
    Close();
    EXPECT_EQ(copy, name);
}

TEST_F(AravisSdk, TypedValuesReadBackAndAreCheckedAgainstTheirNodes) {
    Open();
    // The width of 320 is the value the refused writes at the end of this case must leave in
    // place.
    ASSERT_EQ(sdk->KvxFeatureIntSet(camera, "Width", int64_t{320}), KvxErrorSuccess);
    ASSERT_EQ(sdk->KvxFeatureIntSet(camera, "Height", int64_t{200}), KvxErrorSuccess);
    EXPECT_EQ(Int("Width"), 320);
    EXPECT_EQ(Int("Height"), 200);
    int64_t min = 0, max = 0, inc = 0;
    ASSERT_EQ(sdk->KvxFeatureIntRangeQuery(camera, "Width", &min, &max), KvxErrorSuccess);
    EXPECT_EQ(min, 1);
    // The upper limit is compared with another node of the same camera, so the test does not
    // depend on the sensor size the fake camera was built with.
    EXPECT_EQ(max, Int("SensorWidth"));
    ASSERT_EQ(sdk->KvxFeatureIntIncrementQuery(camera, "Width", &inc), KvxErrorSuccess);
    EXPECT_EQ(inc, 1);

    ASSERT_EQ(sdk->KvxFeatureFloatSet(camera, "ExposureTimeAbs", 2500.0), KvxErrorSuccess);
    double exposure = 0.0, low = 0.0, high = 0.0;
    ASSERT_EQ(sdk->KvxFeatureFloatGet(camera, "ExposureTimeAbs", &exposure), KvxErrorSuccess);
    EXPECT_DOUBLE_EQ(exposure, 2500.0);
    ASSERT_EQ(sdk->KvxFeatureFloatRangeQuery(camera, "ExposureTimeAbs", &low, &high), KvxErrorSuccess);
    EXPECT_LT(low, high);
    // Starts at 1 so that the expected 0 has to be written by the call. The exposure variable only
    // serves as the place for the increment, and its value is not looked at again.
    KvxBool_t hasIncrement = 1;
    ASSERT_EQ(sdk->KvxFeatureFloatIncrementQuery(camera, "ExposureTimeAbs", &hasIncrement, &exposure), KvxErrorSuccess);
    EXPECT_EQ(hasIncrement, 0);
    // The cases share one camera process, so a changed exposure would stay behind; this puts back
    // the value at which the frame cases expect their pattern.
    ASSERT_EQ(sdk->KvxFeatureFloatSet(camera, "ExposureTimeAbs", fakecam::kUnitScaleExposureUs), KvxErrorSuccess);

    // TestBoolean is outside every category, yet reachable by name; it writes TestRegister.
    const int64_t register_ = Int("TestRegister");
    KvxBool_t flag = 0;
    ASSERT_EQ(sdk->KvxFeatureBoolSet(camera, "TestBoolean", KvxBool_t{1}), KvxErrorSuccess);
    ASSERT_EQ(sdk->KvxFeatureBoolGet(camera, "TestBoolean", &flag), KvxErrorSuccess);
    EXPECT_EQ(flag, 1);
    // A boolean node writes the value its description gives for "on", which need not be 1: the
    // register then holds 321, while reading the boolean gives 1.
    EXPECT_EQ(Int("TestRegister"), 321);
    ASSERT_EQ(sdk->KvxFeatureIntSet(camera, "TestRegister", register_), KvxErrorSuccess);

    // The result of a call beside the result it must give, with a text that names the case in the
    // failure message.
    struct Refusal {
        const char* what;
        KvxError_t got;
        KvxError_t expected;
    };
    int64_t value = 0;
    // The calls run while the array is built, from top to bottom, and the loop afterwards only
    // compares, so one wrong answer does not keep the others from being tried. Reading the command
    // AcquisitionStart as an integer must give KvxErrorWrongType: the type is what gets reported,
    // although the node is not readable either.
    const Refusal refusals[] = {
        {"beyond the maximum", sdk->KvxFeatureIntSet(camera, "Width", max + 1), KvxErrorInvalidValue},
        {"below the minimum", sdk->KvxFeatureIntSet(camera, "Width", int64_t{0}), KvxErrorInvalidValue},
        {"float beyond the maximum", sdk->KvxFeatureFloatSet(camera, "ExposureTimeAbs", high * 2),
         KvxErrorInvalidValue},
        {"read-only node", sdk->KvxFeatureIntSet(camera, "SensorWidth", int64_t{100}), KvxErrorInvalidAccess},
        {"write-only node read", sdk->KvxFeatureIntGet(camera, "AcquisitionStart", &value), KvxErrorWrongType},
        {"enumeration read as integer", sdk->KvxFeatureIntGet(camera, "PixelFormat", &value), KvxErrorWrongType},
        {"float read as integer", sdk->KvxFeatureIntGet(camera, "ExposureTimeAbs", &value), KvxErrorWrongType},
        {"unknown feature", sdk->KvxFeatureIntGet(camera, "NoSuchFeature", &value), KvxErrorNotFound},
        {"null name", sdk->KvxFeatureIntGet(camera, nullptr, &value), KvxErrorBadParameter},
        {"null value", sdk->KvxFeatureIntGet(camera, "Width", static_cast<int64_t*>(nullptr)), KvxErrorBadParameter},
        {"raw read of an integer", sdk->KvxFeatureRawLengthQuery(camera, "Width", reinterpret_cast<uint32_t*>(&value)),
         KvxErrorWrongType},
        {"valid value set",
         sdk->KvxFeatureIntValidValueSetQuery(camera, "Width", &value, 1u, reinterpret_cast<uint32_t*>(&value)),
         KvxErrorNotSupported},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(r.got, r.expected) << r.what;
    // The writes of max + 1 and of 0 were both refused, so the 320 set at the start must still be
    // there.
    EXPECT_EQ(Int("Width"), 320) << "a refused write changes nothing";
}

TEST_F(AravisSdk, EnumerationEntriesWithTheirValuesAndAvailability) {
    // Read through Aravis directly, before the SDK opens the camera, so that the two do not hold
    // it at the same time.
    const std::vector<std::string> aravisOrder = fakecam::EntriesThroughAravis("PixelFormat");
    Open();
    uint32_t count = 0;
    ASSERT_EQ(sdk->KvxFeatureEnumRangeQuery(camera, "PixelFormat", nullptr, 0u, &count), KvxErrorSuccess);
    ASSERT_GE(count, 2u);
    std::vector<const char*> names(count);
    uint32_t filled = 0;
    // With room for one name the call fills that one and reports 1, together with
    // KvxErrorMoreData; the full count comes from the call with a null array.
    EXPECT_EQ(sdk->KvxFeatureEnumRangeQuery(camera, "PixelFormat", names.data(), 1u, &filled), KvxErrorMoreData);
    EXPECT_EQ(filled, 1u);
    ASSERT_EQ(sdk->KvxFeatureEnumRangeQuery(camera, "PixelFormat", names.data(), count, &filled), KvxErrorSuccess);
    EXPECT_EQ(filled, count);
    // Compares the order as well as the names: the library must pass on the entries as Aravis
    // lists them.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), aravisOrder);
    bool hasMono8 = false;
    for (const char* name : names) {
        KvxBool_t available = 0;
        EXPECT_EQ(sdk->KvxFeatureEnumIsAvailable(camera, "PixelFormat", name, &available), KvxErrorSuccess);
        EXPECT_EQ(available, 1) << name;
        int64_t code = 0;
        // Each name is turned into its code and back. The round trip would also fail if two
        // entries shared a code, because one code can only lead back to one name.
        ASSERT_EQ(sdk->KvxFeatureEnumAsInt(camera, "PixelFormat", name, &code), KvxErrorSuccess);
        const char* back = nullptr;
        ASSERT_EQ(sdk->KvxFeatureEnumAsString(camera, "PixelFormat", code, &back), KvxErrorSuccess);
        EXPECT_STREQ(back, name);
        hasMono8 = hasMono8 || std::strcmp(name, "Mono8") == 0;
    }
    ASSERT_TRUE(hasMono8);
    int64_t mono8 = 0;
    EXPECT_EQ(sdk->KvxFeatureEnumAsInt(camera, "PixelFormat", "Mono8", &mono8), KvxErrorSuccess);
    // The same code must appear as the pixel format in the frame records, which the frame cases
    // check.
    EXPECT_EQ(mono8, 0x01080001);

    ASSERT_EQ(sdk->KvxFeatureEnumSet(camera, "TriggerMode", "On"), KvxErrorSuccess);
    const char* mode = nullptr;
    ASSERT_EQ(sdk->KvxFeatureEnumGet(camera, "TriggerMode", &mode), KvxErrorSuccess);
    EXPECT_STREQ(mode, "On");
    // Switched back because the setting stays in the shared camera, and a camera that waits for
    // triggers does not run freely.
    ASSERT_EQ(sdk->KvxFeatureEnumSet(camera, "TriggerMode", "Off"), KvxErrorSuccess);
    ASSERT_EQ(sdk->KvxFeatureEnumGet(camera, "TriggerMode", &mode), KvxErrorSuccess);
    EXPECT_STREQ(mode, "Off");

    KvxBool_t available = 1;
    const char* name = nullptr;
    int64_t code = 0;
    // An entry or code the enumeration does not have is an invalid value, whereas an unknown
    // feature name gives KvxErrorNotFound and a feature that is no enumeration gives
    // KvxErrorWrongType.
    EXPECT_EQ(sdk->KvxFeatureEnumSet(camera, "TriggerMode", "Sometimes"), KvxErrorInvalidValue);
    EXPECT_EQ(sdk->KvxFeatureEnumIsAvailable(camera, "TriggerMode", "Sometimes", &available), KvxErrorInvalidValue);
    EXPECT_EQ(sdk->KvxFeatureEnumAsInt(camera, "TriggerMode", "Sometimes", &code), KvxErrorInvalidValue);
    EXPECT_EQ(sdk->KvxFeatureEnumAsString(camera, "TriggerMode", int64_t{12345}, &name), KvxErrorInvalidValue);
    EXPECT_EQ(sdk->KvxFeatureEnumGet(camera, "Width", &name), KvxErrorWrongType);
}

TEST_F(AravisSdk, AccessStringsAndCommandsFollowTheNodes) {
    Open();
    struct AccessCase {
        const char* name;
        KvxBool_t readable, writable;
    };
    // Covers the combinations of access: both, reading only, and writing only for a command.
    const AccessCase cases[] = {
        {"Width", 1, 1}, {"SensorWidth", 1, 0}, {"AcquisitionStart", 0, 1}, {"DeviceVendorName", 1, 0}};
    for (const AccessCase& c : cases) {
        // Starts at 2, which is neither answer, so a flag the call forgot to write cannot pass for
        // a 0 or a 1.
        KvxBool_t readable = 2, writable = 2;
        ASSERT_EQ(sdk->KvxFeatureAccessQuery(camera, c.name, &readable, &writable), KvxErrorSuccess) << c.name;
        EXPECT_EQ(readable, c.readable) << c.name;
        EXPECT_EQ(writable, c.writable) << c.name;
    }

    // String sizes count the terminating zero; a short buffer is left alone.
    uint32_t needed = 0;
    ASSERT_EQ(sdk->KvxFeatureStringGet(camera, "DeviceVendorName", nullptr, 0u, &needed), KvxErrorSuccess);
    EXPECT_EQ(needed, 7u);
    char shortBuffer[4] = {'x', 'x', 'x', 'x'};
    uint32_t filled = 0;
    // Four bytes cannot hold the seven that are needed. The call reports the needed 7 and must not
    // write a shortened text, which the untouched 'x' shows.
    EXPECT_EQ(sdk->KvxFeatureStringGet(camera, "DeviceVendorName", shortBuffer, 4u, &filled), KvxErrorMoreData);
    EXPECT_EQ(filled, 7u);
    EXPECT_EQ(shortBuffer[0], 'x');
    char vendor[16] = {};
    ASSERT_EQ(sdk->KvxFeatureStringGet(camera, "DeviceVendorName", vendor, 16u, &filled), KvxErrorSuccess);
    EXPECT_STREQ(vendor, "Aravis");
    uint32_t maxLength = 0;
    EXPECT_EQ(sdk->KvxFeatureStringMaxlengthQuery(camera, "DeviceVendorName", &maxLength), KvxErrorSuccess);
    // A lower bound of 6, the letters of "Aravis" without the terminating zero, because the
    // maximum belongs to the node and not to the present text.
    EXPECT_GE(maxLength, 6u);
    EXPECT_EQ(sdk->KvxFeatureStringSet(camera, "DeviceVendorName", "Other"), KvxErrorInvalidAccess);

    // Stopping is the command tried here because it leaves the camera idle; it must succeed even
    // though nothing is being acquired.
    EXPECT_EQ(sdk->KvxFeatureCommandRun(camera, "AcquisitionStop"), KvxErrorSuccess);
    KvxBool_t done = 0;
    EXPECT_EQ(sdk->KvxFeatureCommandIsDone(camera, "AcquisitionStop", &done), KvxErrorSuccess);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(sdk->KvxFeatureCommandRun(camera, "Width"), KvxErrorWrongType);
    uint32_t payload = 0;
    ASSERT_EQ(sdk->KvxPayloadSizeGet(camera, &payload), KvxErrorSuccess);
    // Width and height are read back, so the check holds for whatever size an earlier case left:
    // 320 by 200 pixels give 64000 bytes. It does rely on the pixel format being Mono8.
    EXPECT_EQ(payload, static_cast<uint32_t>(Int("Width") * Int("Height"))) << "Mono8: one byte per pixel";
    EXPECT_EQ(static_cast<int64_t>(payload), Int("PayloadSize"));

    // The bootstrap registers of GigE Vision start with the manufacturer's name at 0x48.
    char manufacturer[32] = {};
    uint32_t complete = 0;
    ASSERT_EQ(sdk->KvxMemoryRead(camera, uint64_t{0x48}, 32u, manufacturer, &complete), KvxErrorSuccess);
    EXPECT_EQ(complete, 32u);
    // All 32 bytes were overwritten by the read, so the zero that ends this text comes from the
    // camera's register and not from the cleared buffer.
    EXPECT_STREQ(manufacturer, "Aravis");
}

TEST_F(AravisSdk, StreamCarriesThePacketSizeNegotiation) {
    Open();
    KvxHandle_t stream = Stream();
    ASSERT_NE(stream, nullptr);
    EXPECT_NE(stream, camera);
    // The command is run on the stream's handle, but its result is checked on both sides: the
    // stream's own feature and the camera's register must show the same packet size.
    ASSERT_EQ(sdk->KvxFeatureCommandRun(stream, "GVSPAdjustPacketSize"), KvxErrorSuccess);
    KvxBool_t done = 0;
    ASSERT_EQ(sdk->KvxFeatureCommandIsDone(stream, "GVSPAdjustPacketSize", &done), KvxErrorSuccess);
    EXPECT_EQ(done, 1);
    int64_t packetSize = 0;
    ASSERT_EQ(sdk->KvxFeatureIntGet(stream, "GVSPPacketSize", &packetSize), KvxErrorSuccess);
    EXPECT_GE(packetSize, 576);
    EXPECT_EQ(packetSize, Int("GevSCPSPacketSize")) << "the stream's packet size is the camera's";
    // The stream's table is its own.
    int64_t value = 0;
    // The camera's features are not reachable through the stream, so a host that mixes up the two
    // handles gets KvxErrorNotFound and not a value.
    EXPECT_EQ(sdk->KvxFeatureIntGet(stream, "Width", &value), KvxErrorNotFound);
    uint32_t count = 0;
    ASSERT_EQ(sdk->KvxFeaturesList(stream, nullptr, 0u, &count, kKvxFeatureInfoSize), KvxErrorSuccess);
    EXPECT_EQ(count, 11u) << "its identifier, the packet size and its command, eight counters";
}

// Invalidation: Aravis reports no changes, so every write through the library counts as one.
std::atomic<int> invalidations{0};
// Counts only when both the feature name and the context arrive as registered, so a wrong name or
// a lost context shows up as a missing count.
void KVX_CALL CountInvalidation(KvxHandle_t, const char* name, void* context) {
    if (std::strcmp(name, "Width") == 0 && context == &invalidations) ++invalidations;
}

TEST_F(AravisSdk, InvalidationCallbacksRunAfterWrites) {
    Open();
    // Set back because the counter outlives the case and would carry over when the tests are
    // repeated in one process.
    invalidations = 0;
    ASSERT_EQ(sdk->KvxFeatureInvalidationRegister(camera, "Width", CountInvalidation, &invalidations), KvxErrorSuccess);
    // The same callback on the same feature is refused and not added twice; otherwise the single
    // write below would count 2.
    EXPECT_EQ(sdk->KvxFeatureInvalidationRegister(camera, "Width", CountInvalidation, &invalidations), KvxErrorAlready);
    EXPECT_EQ(sdk->KvxFeatureInvalidationRegister(camera, "NoSuchFeature", CountInvalidation, nullptr),
              KvxErrorNotFound);
    // Height is written while the callback is registered for Width: a write to one feature counts
    // as a possible change of the others.
    ASSERT_EQ(sdk->KvxFeatureIntSet(camera, "Height", int64_t{128}), KvxErrorSuccess);
    // Read without waiting, so the callback must have run by the time the write returns.
    EXPECT_EQ(invalidations, 1);
    EXPECT_EQ(sdk->KvxFeatureIntSet(camera, "Height", int64_t{0}), KvxErrorInvalidValue);
    EXPECT_EQ(invalidations, 1) << "a refused write changes nothing";
    ASSERT_EQ(sdk->KvxFeatureInvalidationUnregister(camera, "Width", CountInvalidation), KvxErrorSuccess);
    // The second removal finds nothing, which also shows that the refused second registration left
    // no entry behind.
    EXPECT_EQ(sdk->KvxFeatureInvalidationUnregister(camera, "Width", CountInvalidation), KvxErrorNotFound);
    ASSERT_EQ(sdk->KvxFeatureIntSet(camera, "Height", int64_t{256}), KvxErrorSuccess);
    EXPECT_EQ(invalidations, 1);
}

TEST_F(AravisSdk, EntryPointsAravisCannotServeAnswerWithoutHarm) {
    Open();
    char buffer[64] = {};
    uint32_t size = 0;
    struct Unserved {
        const char* entry;
        KvxError_t got;
        KvxError_t expected;
    };
    // Fetched before the array below, whose initialisers already use it.
    KvxHandle_t stream = Stream();
    // The expected answers differ on purpose. KvxErrorNotImplemented marks calls that are not
    // served at all, KvxErrorNotSupported a call that works on a camera but not on a stream, and
    // KvxErrorWrongType a feature that does not select others.
    const Unserved cases[] = {
        {"KvxTransportLayersList", sdk->KvxTransportLayersList(nullptr, 0u, &size, 0u), KvxErrorNotImplemented},
        {"KvxInterfacesList", sdk->KvxInterfacesList(nullptr, 0u, &size, 0u), KvxErrorNotImplemented},
        {"KvxSettingsSave", sdk->KvxSettingsSave(camera, "settings.xml", nullptr, 0u), KvxErrorNotImplemented},
        {"KvxSettingsLoad", sdk->KvxSettingsLoad(camera, "settings.xml", nullptr, 0u), KvxErrorNotImplemented},
        {"KvxFeatureEnumEntryGet", sdk->KvxFeatureEnumEntryGet(camera, "PixelFormat", "Mono8", buffer, 64u),
         KvxErrorNotImplemented},
        {"KvxMemoryRead on a stream", sdk->KvxMemoryRead(stream, uint64_t{0}, 4u, buffer, &size), KvxErrorNotSupported},
        {"KvxFeatureListSelected of a plain feature",
         sdk->KvxFeatureListSelected(camera, "Width", nullptr, 0u, &size, kKvxFeatureInfoSize), KvxErrorWrongType},
    };
    for (const Unserved& c : cases) EXPECT_EQ(c.got, c.expected) << c.entry;
}

// --- Frames ---------------------------------------------------------------------------------------------

// The frames a callback saw, with what the contract promises about each.
struct Received {
    // Guards the lists below, which the callback fills while the case asks for their size.
    std::mutex mutex;
    // Copies of the records as they were on delivery. The pool's own records are used again for
    // later images and no longer show the earlier ones.
    std::vector<KvxFrame_t> records;
    std::vector<std::string> problems;
    std::vector<std::string> mismatches;
    std::vector<void*> streams;
    KvxHandle_t expectedCamera = nullptr;
    // While this is set, the callback queues each delivered frame again and the flow goes on; null
    // lets it run dry after the frames still queued.
    CKorvelAPIAccess* requeueWith = nullptr;
};
// The frame callback has no parameter for a context, so it finds its collector through this
// pointer. The fixture sets it before a case and clears it afterwards.
Received* received = nullptr;

// Collects what it sees and leaves the judging to the case. The record is copied before the frame
// is queued again, because from then on the library may fill it anew. The lock is held during that
// call, so queueing must not run the callback on the same thread before it returns.
void KVX_CALL OnFrame(KvxHandle_t camera, KvxHandle_t stream, KvxFrame_t* frame) {
    std::lock_guard<std::mutex> lock(received->mutex);
    if (camera != received->expectedCamera) received->problems.push_back("wrong camera handle");
    received->streams.push_back(stream);
    received->records.push_back(*frame);
    // The pattern is compared only for complete frames whose image starts at the beginning of the
    // buffer; the case checks status and image address for each record itself.
    if (frame->receiveStatus == 0 && frame->imageData == frame->buffer) {
        const std::string mismatch = fakecam::PatternMismatch(static_cast<const uint8_t*>(frame->buffer), frame->width,
                                                              frame->height, frame->frameID);
        if (!mismatch.empty()) received->mismatches.push_back(mismatch);
    }
    if (received->requeueWith) received->requeueWith->KvxCaptureFrameQueue(camera, frame, OnFrame);
}

// Frame records and their buffers, announced and queued in the camera.
struct FramePool {
    // Both vectors get their final size here and are not resized later. That matters because the
    // library and the context pointers keep the addresses of the records and buffers. The pool has
    // to outlive their use by the camera.
    explicit FramePool(size_t count, uint32_t size) : records(count), buffers(count, std::vector<uint8_t>(size)) {
        for (size_t i = 0; i < count; ++i) {
            records[i].buffer = buffers[i].data();
            records[i].bufferSize = size;
            // Each record points to itself, so a delivered copy still tells which record it was
            // made from.
            records[i].context[0] = &records[i];
        }
    }
    std::vector<KvxFrame_t> records;
    std::vector<std::vector<uint8_t>> buffers;
};

size_t ReceivedCount() {
    std::lock_guard<std::mutex> lock(received->mutex);
    return received->records.size();
}

class AravisFrames : public AravisSdk {
protected:
    void SetUp() override {
        AravisSdk::SetUp();
        received = &frames;
    }
    void TearDown() override {
        // The base class closes the camera first, which ends a running capture. Clearing the
        // pointer before that would let a late callback read through null.
        AravisSdk::TearDown();
        received = nullptr;
    }
    // Opens with a small Mono8 image at unit brightness, free running.
    void OpenForFrames(int width, int height) {
        Open();
        ASSERT_EQ(sdk->KvxFeatureIntSet(camera, "Width", int64_t{width}), KvxErrorSuccess);
        ASSERT_EQ(sdk->KvxFeatureIntSet(camera, "Height", int64_t{height}), KvxErrorSuccess);
        ASSERT_EQ(sdk->KvxFeatureEnumSet(camera, "PixelFormat", "Mono8"), KvxErrorSuccess);
        // Exposure and gain both scale the brightness of the fake image; with these values the
        // pixels match the pattern the tests compute.
        ASSERT_EQ(sdk->KvxFeatureFloatSet(camera, "ExposureTimeAbs", fakecam::kUnitScaleExposureUs), KvxErrorSuccess);
        ASSERT_EQ(sdk->KvxFeatureIntSet(camera, "GainRaw", int64_t{0}), KvxErrorSuccess);
        ASSERT_EQ(sdk->KvxFeatureEnumSet(camera, "TriggerMode", "Off"), KvxErrorSuccess);
        // Has to be set before frames are queued, since the callback compares each camera handle
        // with it.
        frames.expectedCamera = camera;
    }
    // Announcing comes first because the library refuses to queue a record it does not know. The
    // camera itself is not started here, so a case can look at the queued state before images
    // arrive.
    void AnnounceAndQueue(FramePool& pool, KvxFrameCallback callback) {
        for (KvxFrame_t& record : pool.records)
            ASSERT_EQ(sdk->KvxFrameAnnounce(camera, &record, kKvxFrameSize), KvxErrorSuccess);
        ASSERT_EQ(sdk->KvxCaptureStart(camera), KvxErrorSuccess);
        for (KvxFrame_t& record : pool.records)
            ASSERT_EQ(sdk->KvxCaptureFrameQueue(camera, &record, callback), KvxErrorSuccess);
    }
    // Opens for frames, announces `count` frames of the payload size, queues them with a
    // callback that queues each again, and starts the camera.
    std::unique_ptr<FramePool> StartFlowing(size_t count, int width, int height) {
        OpenForFrames(width, height);
        uint32_t payload = 0;
        EXPECT_EQ(sdk->KvxPayloadSizeGet(camera, &payload), KvxErrorSuccess);
        // The caller owns the memory the camera's images are written to and must keep the pool
        // until the frames are revoked or the camera is closed.
        auto pool = std::make_unique<FramePool>(count, payload);
        // Set before the frames are queued, so that the very first callback already finds it.
        frames.requeueWith = sdk.get();
        AnnounceAndQueue(*pool, OnFrame);
        // Comes last, when buffers are waiting, so the first images have somewhere to go.
        EXPECT_EQ(sdk->KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
        return pool;
    }
    // Takes the steps of the start back in reverse: the camera stops sending, the capture ends,
    // the queue is emptied, and only then are the frames given up. After that the library no
    // longer uses the pool.
    void Stop() {
        EXPECT_EQ(sdk->KvxFeatureCommandRun(camera, "AcquisitionStop"), KvxErrorSuccess);
        EXPECT_EQ(sdk->KvxCaptureEnd(camera), KvxErrorSuccess);
        EXPECT_EQ(sdk->KvxCaptureQueueFlush(camera), KvxErrorSuccess);
        EXPECT_EQ(sdk->KvxFrameRevokeAll(camera), KvxErrorSuccess);
    }

    Received frames;
};

TEST_F(AravisFrames, DeliversFramesInTheCallersBuffersWithThePatternAravisItselfGrabs) {
    constexpr int kWidth = 320, kHeight = 240;
    // First what Aravis alone makes of this camera: the pattern model must hold for its frames.
    const std::vector<fakecam::Frame> reference = fakecam::GrabThroughAravis(2, kWidth, kHeight);
    // Fatal, because without this reference a later mismatch could not be blamed on the SDK home
    // rather than on the pattern model.
    ASSERT_EQ(reference.size(), 2u);
    for (const fakecam::Frame& frame : reference) {
        ASSERT_EQ(frame.width, static_cast<uint32_t>(kWidth));
        ASSERT_EQ(frame.height, static_cast<uint32_t>(kHeight));
        ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
        ASSERT_EQ(fakecam::PatternMismatch(frame.pixels.data(), frame.width, frame.height, frame.frameId), "")
            << "Aravis's own grab does not show the pattern the test expects";
    }

    const std::unique_ptr<FramePool> flowing = StartFlowing(4, kWidth, kHeight);
    const FramePool& pool = *flowing;
    const uint32_t payload = pool.records[0].bufferSize;
    // Eight frames from a pool of four cannot arrive unless buffers are queued again and filled a
    // second time.
    EXPECT_TRUE(fakecam::WaitFor([] { return ReceivedCount() >= 8; }, std::chrono::seconds(10)));
    frames.requeueWith = nullptr;
    Stop();
    const size_t atStop = ReceivedCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ReceivedCount(), atStop) << "no callback after the end of capture";
    // Aravis's counters of that stream, read-only, stay as it ended them, the same on the camera's
    // handle and the stream's; the frames it completed are those delivered and at most those
    // still in its queue at the end.
    int64_t completed = -1, onStream = -1, failed = -1, underruns = -1;
    ASSERT_EQ(sdk->KvxFeatureIntGet(camera, "StreamCompletedFrames", &completed), KvxErrorSuccess);
    ASSERT_EQ(sdk->KvxFeatureIntGet(Stream(), "StreamCompletedFrames", &onStream), KvxErrorSuccess);
    EXPECT_EQ(completed, onStream);
    EXPECT_GE(completed, static_cast<int64_t>(atStop));
    // With 8 frames delivered and a pool of 4, the counter may lie between 8 and 12: a frame
    // Aravis had completed but not yet handed over is counted but never seen by the callback.
    EXPECT_LE(completed, static_cast<int64_t>(atStop + pool.records.size()));
    ASSERT_EQ(sdk->KvxFeatureIntGet(camera, "StreamFailedFrames", &failed), KvxErrorSuccess);
    ASSERT_EQ(sdk->KvxFeatureIntGet(camera, "StreamUnderrunFrames", &underruns), KvxErrorSuccess);
    EXPECT_EQ(failed, 0) << "nothing is lost on loopback";
    EXPECT_GE(underruns, 0);
    EXPECT_EQ(sdk->KvxFeatureIntSet(camera, "StreamCompletedFrames", int64_t{0}), KvxErrorInvalidAccess);
    KvxFeatureInfo info = {};
    ASSERT_EQ(sdk->KvxFeatureInfoQuery(camera, "StreamMissingPackets", &info, kKvxFeatureInfoSize), KvxErrorSuccess);
    EXPECT_STREQ(info.category, "/StreamStatistics");
    EXPECT_EQ(info.featureFlags, 0x1u);  // readable only

    std::lock_guard<std::mutex> lock(frames.mutex);
    EXPECT_TRUE(frames.problems.empty());
    // The text after the check is evaluated only when the check fails, so the first element is
    // read only if there is one.
    EXPECT_TRUE(frames.mismatches.empty()) << frames.mismatches.front();
    ASSERT_GE(frames.records.size(), 8u);
    // Starting one below the first identifier lets the first frame pass through the same step
    // check as the others.
    uint64_t lastId = frames.records.front().frameID - 1, lastTimestamp = 0;
    for (const KvxFrame_t& f : frames.records) {
        SCOPED_TRACE(f.frameID);
        EXPECT_EQ(f.receiveStatus, 0);
        EXPECT_EQ(f.pixelFormat, 0x01080001u);
        EXPECT_EQ(f.width, static_cast<uint32_t>(kWidth));
        EXPECT_EQ(f.height, static_cast<uint32_t>(kHeight));
        EXPECT_EQ(f.offsetX, 0u);
        EXPECT_EQ(f.imageSize, payload);
        EXPECT_EQ(f.imageData, f.buffer) << "Aravis filled the caller's own buffer";
        // The record delivered is the one the buffer belongs to, its context untouched.
        size_t owner = 0;
        while (owner < pool.buffers.size() && pool.buffers[owner].data() != f.buffer) ++owner;
        ASSERT_LT(owner, pool.buffers.size());
        EXPECT_EQ(f.context[0], &pool.records[owner]);
        const uint64_t step = fakecam::FrameIdStep(lastId, f.frameID);
        // A step of 0 would be the same frame delivered twice. Steps above 1 are allowed because
        // the camera runs freely and images pass by while no buffer is queued.
        EXPECT_TRUE(step >= 1 && step < 100) << "after frame " << lastId;
        // Timestamps must grow strictly; since the comparison starts at 0, the first frame must
        // carry a time as well.
        EXPECT_GT(f.timestamp, lastTimestamp);
        lastId = f.frameID;
        lastTimestamp = f.timestamp;
    }
    for (void* stream : frames.streams) EXPECT_EQ(stream, Stream());
}

TEST_F(AravisFrames, FramesQueuedWithoutCallbackAreWaitedFor) {
    OpenForFrames(64, 32);
    uint32_t payload = 0;
    ASSERT_EQ(sdk->KvxPayloadSizeGet(camera, &payload), KvxErrorSuccess);
    FramePool pool(2, payload);
    AnnounceAndQueue(pool, nullptr);
    // The frame is queued but the camera has not been started. The timeout must leave it in the
    // queue, because the wait after the start has to receive this same frame.
    EXPECT_EQ(sdk->KvxCaptureFrameWait(camera, &pool.records[0], 50u), KvxErrorTimeout) << "nothing runs yet";
    ASSERT_EQ(sdk->KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
    ASSERT_EQ(sdk->KvxCaptureFrameWait(camera, &pool.records[0], 5000u), KvxErrorSuccess);
    EXPECT_EQ(pool.records[0].receiveStatus, 0);
    EXPECT_EQ(pool.records[0].width, 64u);
    EXPECT_EQ(fakecam::PatternMismatch(pool.buffers[0].data(), 64, 32, pool.records[0].frameID), "");
    // Waiting needs a frame that is queued. This one has been handed back, so the call is refused
    // and does not wait out its 50 ms.
    EXPECT_EQ(sdk->KvxCaptureFrameWait(camera, &pool.records[0], 50u), KvxErrorInvalidCall) << "not queued again";
    // No chunks in this camera's frames.
    EXPECT_EQ(sdk->KvxChunkDataAccess(
                  &pool.records[0], [](KvxHandle_t, void*) -> KvxError_t { return 0; }, nullptr),
              KvxErrorNoChunkData);
    KvxFrame_t stranger = {};
    EXPECT_EQ(sdk->KvxChunkDataAccess(
                  &stranger, [](KvxHandle_t, void*) -> KvxError_t { return 0; }, nullptr),
              KvxErrorBadParameter);
    Stop();
}

TEST_F(AravisFrames, FlushRevokeAndEndWhileFramesFlow) {
    OpenForFrames(128, 64);
    uint32_t payload = 0;
    ASSERT_EQ(sdk->KvxPayloadSizeGet(camera, &payload), KvxErrorSuccess);
    FramePool pool(3, payload);
    frames.requeueWith = sdk.get();
    AnnounceAndQueue(pool, OnFrame);
    EXPECT_EQ(sdk->KvxCaptureStart(camera), KvxErrorAlready);
    EXPECT_EQ(sdk->KvxCaptureFrameQueue(camera, &pool.records[0], OnFrame), KvxErrorAlready);
    KvxFrame_t unknown = {};
    EXPECT_EQ(sdk->KvxCaptureFrameQueue(camera, &unknown, OnFrame), KvxErrorBadParameter);
    EXPECT_EQ(sdk->KvxFrameAnnounce(camera, &unknown, kKvxFrameSize), KvxErrorBadParameter) << "no buffer";
    EXPECT_EQ(sdk->KvxFrameAnnounce(camera, &pool.records[0], 100u), KvxErrorStructSize);
    // A single frame cannot be revoked while it is queued; revoking all of them, as done further
    // down, works even with the stream running.
    EXPECT_EQ(sdk->KvxFrameRevoke(camera, &pool.records[0]), KvxErrorBusy) << "Aravis holds it in the stream";
    ASSERT_EQ(sdk->KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
    ASSERT_TRUE(fakecam::WaitFor([] { return ReceivedCount() >= 3; }, std::chrono::seconds(10)));

    // A flush while frames flow takes every frame out of the camera: no callback follows.
    frames.requeueWith = nullptr;
    ASSERT_EQ(sdk->KvxCaptureQueueFlush(camera), KvxErrorSuccess);
    // Counted as soon as the flush returns, so a callback still under way at that moment would
    // show up as an extra frame after the pause.
    const size_t afterFlush = ReceivedCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(ReceivedCount(), afterFlush);
    // The flushed frames queue again and flow again.
    for (KvxFrame_t& record : pool.records)
        ASSERT_EQ(sdk->KvxCaptureFrameQueue(camera, &record, OnFrame), KvxErrorSuccess);
    // The callback no longer queues frames again, so at most the three queued here can arrive; one
    // is enough to show that the flushed frames are usable.
    EXPECT_TRUE(fakecam::WaitFor([&] { return ReceivedCount() > afterFlush; }, std::chrono::seconds(5)));

    // Revoking everything while the stream runs, then ending: nothing is delivered any more.
    ASSERT_EQ(sdk->KvxFrameRevokeAll(camera), KvxErrorSuccess);
    const size_t afterRevoke = ReceivedCount();
    // After the revoke the record is as unknown to the library as one that was never announced.
    EXPECT_EQ(sdk->KvxCaptureFrameQueue(camera, &pool.records[0], OnFrame), KvxErrorBadParameter);
    EXPECT_EQ(sdk->KvxCaptureEnd(camera), KvxErrorSuccess);
    EXPECT_EQ(ReceivedCount(), afterRevoke);
    EXPECT_EQ(sdk->KvxFeatureCommandRun(camera, "AcquisitionStop"), KvxErrorSuccess);
    // A close with capture running ends it first.
    ASSERT_EQ(sdk->KvxFrameAnnounce(camera, &pool.records[0], kKvxFrameSize), KvxErrorSuccess);
    ASSERT_EQ(sdk->KvxCaptureStart(camera), KvxErrorSuccess);
    ASSERT_EQ(sdk->KvxCaptureFrameQueue(camera, &pool.records[0], OnFrame), KvxErrorSuccess);
    // The close itself must succeed with a frame still queued and capture running; the pool is
    // still alive here, so the frame's memory is valid until the close returns.
    Close();
}

// Registered last, so it runs last: the camera process dies while frames flow.
TEST_F(AravisFrames, CameraKilledWhileFramesFlow) {
    const int cameraProcess = fakecam::CameraProcess();
    ASSERT_GT(cameraProcess, 0) << "KVXARV_FAKE_CAMERA_PID is not set";
    const std::unique_ptr<FramePool> pool = StartFlowing(4, 128, 64);
    ASSERT_TRUE(fakecam::WaitFor([] { return ReceivedCount() >= 2; }, std::chrono::seconds(10)));

    // SIGKILL cannot be caught, so the camera process has no chance to end the connection, and the
    // loss shows only in the missing answers.
    ASSERT_EQ(kill(cameraProcess, SIGKILL), 0);
    // First each request waits out the protocol's retries and times out; once Aravis's heartbeat
    // declared the camera lost, requests fail with KvxErrorIO, without asking the camera.
    std::vector<KvxError_t> statuses;
    const auto limit = Clock::now() + std::chrono::seconds(30);
    // Asks at least once, since the last status is read only when there is one, and then repeats
    // until the loss is reported or 30 seconds have passed.
    while (statuses.empty() || (statuses.back() != KvxErrorIO && Clock::now() < limit)) {
        int64_t value = 0;
        statuses.push_back(sdk->KvxFeatureIntGet(camera, "Width", &value));
    }
    ASSERT_EQ(statuses.back(), KvxErrorIO) << "the camera was never reported lost";
    // Each answer before the last must be a timeout: timeout, timeout, KvxErrorIO passes, while a
    // success after the kill fails.
    for (size_t i = 0; i + 1 < statuses.size(); ++i) EXPECT_EQ(statuses[i], KvxErrorTimeout) << i;
    frames.requeueWith = nullptr;
    const size_t atLoss = ReceivedCount();
    EXPECT_EQ(sdk->KvxFeatureCommandRun(camera, "AcquisitionStop"), KvxErrorIO);
    uint32_t payload = 0;
    EXPECT_EQ(sdk->KvxPayloadSizeGet(camera, &payload), KvxErrorIO);
    char memory[4] = {};
    EXPECT_EQ(sdk->KvxMemoryRead(camera, uint64_t{0}, 4u, memory, nullptr), KvxErrorIO);
    // Ending, flushing, revoking and closing never ask the lost camera: they succeed, and the
    // frames' memory is the caller's again at once.
    EXPECT_EQ(sdk->KvxCaptureEnd(camera), KvxErrorSuccess);
    // Starting needs the camera and therefore fails, in contrast to the calls around it that only
    // release what the library holds.
    EXPECT_EQ(sdk->KvxCaptureStart(camera), KvxErrorIO);
    EXPECT_EQ(sdk->KvxCaptureQueueFlush(camera), KvxErrorSuccess);
    EXPECT_EQ(sdk->KvxFrameRevokeAll(camera), KvxErrorSuccess);
    EXPECT_EQ(ReceivedCount(), atLoss) << "no frame came from a dead camera";
    Close();
}

}  // namespace
