// sim_camera_test.cpp - enumeration, open and close, the objects behind the handles, typed
// feature access and command completion.
#include <cstring>
#include <functional>

#include "tests/sim/sim_test_support.h"

namespace simtest {
namespace {

using SimCameras = SimTest;
using SimFeatures = SimTest;

// The usual way to list is to count with a null array and then fetch with an array of that size.
// This test makes a camera appear between the two calls, so a fetch sized by the old count of 3
// meets 4 cameras. It then checks how the fields of a listing are filled and that their pointers
// survive a restart.
TEST_F(SimCameras, ListingReportsMoreDataWhenACameraWasPluggedInAfterTheCount) {
    Start(BaseConfiguration());
    uint32_t found = 0;
    // One byte below the expected struct size is refused, and so is a null count pointer with the
    // right size. Both calls come before a camera is queued, so neither can be the count that lets
    // it in.
    EXPECT_EQ(sdk.KvxCamerasList(nullptr, 0, &found, kKvxCameraInfoSize - 1), KvxErrorStructSize);
    EXPECT_EQ(sdk.KvxCamerasList(nullptr, 0, nullptr, kKvxCameraInfoSize), KvxErrorBadParameter);

    // The new camera waits here until a later count. The refusals after it cover an id that is
    // already listed, an id that is already waiting and text that is not valid JSON; none of them
    // may change the count of 4 seen below.
    ASSERT_EQ(sdk.AddCameraAfterNextCount(R"({"id": "LATE", "interface": "USB"})"), 0);
    EXPECT_EQ(sdk.AddCameraAfterNextCount(R"({"id": "DEV_1"})"), -1) << "already present";
    EXPECT_EQ(sdk.AddCameraAfterNextCount(R"({"id": "LATE"})"), -1) << "already waiting";
    EXPECT_EQ(sdk.AddCameraAfterNextCount("{"), -1);
    // Still absent until a counting call returned.
    KvxCameraInfo late{};
    EXPECT_EQ(sdk.KvxCameraInfoQuery("LATE", &late, sizeof late), KvxErrorNotFound);

    // This count still answers 3 and lets LATE in afterwards, which makes an array of three
    // entries one too short.
    ASSERT_EQ(sdk.KvxCamerasList(nullptr, 0, &found, kKvxCameraInfoSize), KvxErrorSuccess);
    EXPECT_EQ(found, 3u);
    KvxCameraInfo list[4] = {};
    // The array has four slots but is announced as three. The fourth must stay empty, which shows
    // that nothing is written past the announced length.
    EXPECT_EQ(sdk.KvxCamerasList(list, 3, &found, kKvxCameraInfoSize), KvxErrorMoreData);
    EXPECT_EQ(found, 4u) << "a short list learns the new count";
    EXPECT_EQ(list[3].cameraId, nullptr);
    // Counting again gives 4, not 5: the waiting camera joins once and the refused additions left
    // nothing behind.
    ASSERT_EQ(sdk.KvxCamerasList(nullptr, 0, &found, kKvxCameraInfoSize), KvxErrorSuccess);
    EXPECT_EQ(found, 4u);
    ASSERT_EQ(sdk.KvxCamerasList(list, 4, &found, kKvxCameraInfoSize), KvxErrorSuccess);
    ASSERT_EQ(found, 4u);
    EXPECT_STREQ(list[3].cameraId, "LATE");

    // This is a reference into the local array, so it keeps the pointers of this fetch even after
    // the shutdown further down.
    const KvxCameraInfo& first = list[0];
    EXPECT_STREQ(first.cameraId, "DEV_1");
    EXPECT_STREQ(first.cameraName, "First");
    EXPECT_STREQ(first.interfaceId, "eth0");
    EXPECT_STREQ(first.model, "QG-1");
    EXPECT_STREQ(first.serial, "S-1");
    EXPECT_EQ(first.deviceHandle, nullptr);
    EXPECT_EQ(first.accessModes, KvxAccessModeFull);
    ASSERT_EQ(first.streamCount, 1u);
    // A fatal check, because streams[0] is read right below.
    ASSERT_NE(first.streams, nullptr);
    // Camera, stream, transport layer and interface handles are all different objects.
    const void* handles[] = {Open("DEV_1"),         first.streams[0],       first.transportLayer,
                             first.interfaceHandle, list[1].transportLayer, list[1].streams[0]};
    // Compares each pair once, 15 in all. The bound of 6 has to follow the length of the array
    // above.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NE(handles[i], nullptr);
        for (size_t j = i + 1; j < 6; ++j) EXPECT_NE(handles[i], handles[j]) << i << " " << j;
    }
    EXPECT_STREQ(list[1].interfaceId, "USB") << "the interface name stands in for a missing id";
    // A camera without streams reports a null array along with the zero count, so callers must
    // check the count before they index it.
    EXPECT_EQ(list[2].streamCount, 0u);
    EXPECT_EQ(list[2].streams, nullptr);

    // The texts stay where they were across a restart with the same configuration.
    sdk.KvxShutdown();
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    KvxCameraInfo again{};
    ASSERT_EQ(sdk.KvxCameraInfoQuery("DEV_1", &again, sizeof again), KvxErrorSuccess);
    // Both checks compare addresses, not text. Callers that kept a pointer from before the restart
    // would otherwise be left with a stale one.
    EXPECT_EQ(again.cameraId, first.cameraId);
    EXPECT_EQ(again.streams, first.streams);
}

// Follows one camera through open, refused second open, close and reopen with the same handle
// variable, then does the same for a camera whose close fails at first.
TEST_F(SimCameras, OpenAndCloseRefuseAsConfiguredAndCount) {
    Start(BaseConfiguration());
    KvxHandle_t handle = nullptr;
    EXPECT_EQ(sdk.KvxCameraOpen("NOPE", 1, &handle), KvxErrorNotFound);
    EXPECT_EQ(sdk.KvxCameraOpen("DEV_3", 1, &handle), KvxErrorNotAvailable);
    EXPECT_EQ(sdk.KvxCameraOpen("DEV_1", 1, nullptr), KvxErrorBadParameter);
    // The first two failed opens were given this variable's address, so the null shows that a
    // refused open hands out no handle.
    EXPECT_EQ(handle, nullptr);

    KvxHandle_t first = Open("DEV_1");
    // A camera that is already open cannot be opened a second time, not even by the same program.
    EXPECT_EQ(sdk.KvxCameraOpen("DEV_1", 1, &handle), KvxErrorInvalidAccess);
    KvxCameraInfo info{};
    EXPECT_EQ(sdk.KvxCameraInfoQueryByHandle(first, &info, sizeof info), KvxErrorSuccess);
    EXPECT_STREQ(info.cameraId, "DEV_1");
    // The handle is still valid here, so the refusal comes from the struct size alone.
    EXPECT_EQ(sdk.KvxCameraInfoQueryByHandle(first, &info, 81), KvxErrorStructSize);
    EXPECT_EQ(sdk.KvxCameraClose(first), KvxErrorSuccess);
    // From here until the reopen the handle is stale. Information, features, the capture queue and
    // the frames must each answer BadHandle instead of acting on the closed camera.
    EXPECT_EQ(sdk.KvxCameraClose(first), KvxErrorBadHandle);
    EXPECT_EQ(sdk.KvxCameraInfoQueryByHandle(first, &info, sizeof info), KvxErrorBadHandle);
    int64_t width = 0;
    EXPECT_EQ(sdk.KvxFeatureIntGet(first, "Width", &width), KvxErrorBadHandle);
    EXPECT_EQ(sdk.KvxCaptureQueueFlush(first), KvxErrorBadHandle);
    EXPECT_EQ(sdk.KvxFrameRevokeAll(first), KvxErrorBadHandle);
    // Since the value is the same, the old copy in first works again after the reopen, which the
    // next two calls rely on.
    EXPECT_EQ(Open("DEV_1"), first) << "a camera keeps its handle";
    EXPECT_EQ(sdk.KvxCaptureQueueFlush(first), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxFrameRevokeAll(first), KvxErrorSuccess);
    int dummy = 0;
    // Close accepts camera handles and nothing else: the address of an unrelated variable, null
    // and a genuine transport layer handle get the same answer.
    EXPECT_EQ(sdk.KvxCameraClose(&dummy), KvxErrorBadHandle);
    EXPECT_EQ(sdk.KvxCameraClose(nullptr), KvxErrorBadHandle);
    EXPECT_EQ(sdk.KvxCameraClose(Info("DEV_1").transportLayer), KvxErrorBadHandle);

    // DEV_2 fails its first two closes and stays open meanwhile.
    KvxHandle_t second = Open("DEV_2");
    EXPECT_EQ(sdk.KvxCameraClose(second), KvxErrorOther);
    EXPECT_EQ(sdk.KvxCameraClose(second), KvxErrorOther);
    // A flush answers BadHandle on a closed camera, as seen above, so success here proves that the
    // failed closes left this one open.
    EXPECT_EQ(sdk.KvxCaptureQueueFlush(second), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxCameraClose(second), KvxErrorSuccess);
    // After the reopen the first close succeeds: the two failures are used up and opening does not
    // bring them back.
    EXPECT_EQ(Open("DEV_2"), second);
    EXPECT_EQ(sdk.KvxCameraClose(second), KvxErrorSuccess);
}

// Here the configured close failure does not run out, unlike the two of DEV_2 above, so the
// shutdown is the one thing left that can release the camera.
TEST_F(SimCameras, ACameraThatNeverClosesIsClosedByTheLastShutdown) {
    Start(R"({"cameras": [{"id": "STUCK", "closeStatus": -20}]})");
    KvxHandle_t camera = Open("STUCK");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sdk.KvxCameraClose(camera), KvxErrorIO);
    sdk.KvxShutdown();
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    // Had the shutdown left the camera open, this would be a second open, which is refused with
    // InvalidAccess. The handle value also survives the restart.
    EXPECT_EQ(Open("STUCK"), camera);
}

// Each kind of handle has its own set of features. The three cameras differ in what they
// configure: G gives a vendor text, P sets it to null, and Q has a plain stream and a camera
// feature named Width.
TEST_F(SimCameras, TransportLayerStreamAndInterfaceHaveTheirOwnFeatures) {
    Start(R"({"cameras": [
        {"id": "G", "tlVendor": "TL by Quellin Imaging GmbH"},
        {"id": "P", "interface": "USB", "tlVendor": null},
        {"id": "Q", "interface": "GigE", "streams": "plain", "features": [{"name": "Width", "value": 1}]}]})");
    const KvxCameraInfo gige = Info("G"), usb = Info("P"), plain = Info("Q");
    char text[64] = {};
    uint32_t filled = 0;
    // The transport layer answers without any open camera.
    EXPECT_EQ(sdk.KvxFeatureStringGet(gige.transportLayer, "TLVendorName", text, sizeof text, &filled), 0);
    EXPECT_STREQ(text, "TL by Quellin Imaging GmbH");
    // The reported length includes the terminating zero.
    EXPECT_EQ(filled, std::strlen(text) + 1);
    // A null vendor removes the feature altogether instead of leaving an empty text. TLID still
    // answers on the same handle, so the transport layer itself is there.
    EXPECT_EQ(sdk.KvxFeatureStringGet(usb.transportLayer, "TLVendorName", text, sizeof text, &filled),
              KvxErrorNotFound);
    EXPECT_EQ(sdk.KvxFeatureStringGet(usb.transportLayer, "TLID", text, sizeof text, &filled), KvxErrorSuccess);
    // G names no interface in its configuration, so this is the default.
    EXPECT_EQ(sdk.KvxFeatureStringGet(gige.interfaceHandle, "InterfaceID", text, sizeof text, &filled), 0);
    EXPECT_STREQ(text, "GigE");
    int64_t value = 0;
    // Width exists on Q's camera, yet asking Q's transport layer does not find it: a lookup does
    // not pass from one object to another.
    EXPECT_EQ(sdk.KvxFeatureIntGet(plain.transportLayer, "Width", &value), KvxErrorNotFound);

    // Streams need their camera open.
    EXPECT_EQ(sdk.KvxFeatureIntGet(gige.streams[0], "GVSPPacketSize", &value), KvxErrorBadHandle);
    KvxHandle_t g = Open("G");
    KvxHandle_t q = Open("Q");
    EXPECT_EQ(sdk.KvxFeatureIntGet(gige.streams[0], "GVSPPacketSize", &value), KvxErrorSuccess);
    // The configuration gives no packet size, so 1500 is the default. The command test below
    // starts from the same value.
    EXPECT_EQ(value, 1500);
    // A plain stream lacks the packet size and the command that adjusts it, but it still has its
    // StreamID.
    EXPECT_EQ(sdk.KvxFeatureIntGet(plain.streams[0], "GVSPPacketSize", &value), KvxErrorNotFound);
    EXPECT_EQ(sdk.KvxFeatureCommandRun(plain.streams[0], "GVSPAdjustPacketSize"), KvxErrorNotFound);
    EXPECT_EQ(sdk.KvxFeatureStringGet(plain.streams[0], "StreamID", text, sizeof text, &filled), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxFeatureIntGet(g, "GVSPPacketSize", &value), KvxErrorNotFound) << "not a camera feature";
    EXPECT_EQ(sdk.KvxFeatureIntGet(q, "Width", &value), KvxErrorSuccess);
    uint32_t found = 0;
    EXPECT_EQ(sdk.KvxFeaturesList(gige.streams[0], nullptr, 0, &found, kKvxFeatureInfoSize), KvxErrorSuccess);
    EXPECT_EQ(found, 3u);
}

// One table of calls runs against a single open camera, and the state is read back at the end. A
// refused write that changed the value anyway would show up there.
TEST_F(SimFeatures, WritesAreReadBackAndRefusalsLeaveTheValue) {
    Start(BaseConfiguration());
    KvxHandle_t c = Open("DEV_1");
    int64_t i = 0;
    double d = 0;
    // The table's calls share these variables by reference, and the checks after the loop use them
    // again, so their contents between rows mean nothing.
    const char* e = nullptr;
    KvxBool_t b = 0, w = 0;
    uint32_t n = 0;
    char s[16] = {};

    // The call is stored and not made while the table is built, so the rows take effect one by one
    // in the loop, in table order.
    struct Row {
        const char* what;
        std::function<KvxError_t()> call;
        KvxError_t expected;
    };
    // Order matters: for Width, 640 is accepted first and 0, 2056 and 644 are then refused. With a
    // range of 8 to 2048, 644 is inside it, so only its increment can rule it out. A string of
    // nine characters exceeds the maximum of 8, and RGB8 is a listed entry that is not available,
    // which gives the same error as an unknown one.
    const Row rows[] = {
        {"int in range", [&] { return sdk.KvxFeatureIntSet(c, "Width", 640); }, KvxErrorSuccess},
        {"int below min", [&] { return sdk.KvxFeatureIntSet(c, "Width", 0); }, KvxErrorInvalidValue},
        {"int above max", [&] { return sdk.KvxFeatureIntSet(c, "Width", 2056); }, KvxErrorInvalidValue},
        {"int off increment", [&] { return sdk.KvxFeatureIntSet(c, "Width", 644); }, KvxErrorInvalidValue},
        {"int read only", [&] { return sdk.KvxFeatureIntSet(c, "PayloadSize", 1); }, KvxErrorInvalidAccess},
        {"int write only read", [&] { return sdk.KvxFeatureIntGet(c, "SecretKey", &i); }, KvxErrorInvalidAccess},
        {"int write only write", [&] { return sdk.KvxFeatureIntSet(c, "SecretKey", 5); }, KvxErrorSuccess},
        {"no access range", [&] { return sdk.KvxFeatureIntRangeQuery(c, "Hidden", &i, &i); }, KvxErrorInvalidAccess},
        {"wrong type int", [&] { return sdk.KvxFeatureIntGet(c, "ExposureTime", &i); }, KvxErrorWrongType},
        {"wrong type float", [&] { return sdk.KvxFeatureFloatSet(c, "Width", 8.0); }, KvxErrorWrongType},
        {"wrong type enum", [&] { return sdk.KvxFeatureEnumGet(c, "DeviceUserID", &e); }, KvxErrorWrongType},
        {"wrong type command", [&] { return sdk.KvxFeatureCommandRun(c, "ReverseX"); }, KvxErrorWrongType},
        {"unknown", [&] { return sdk.KvxFeatureIntGet(c, "Nope", &i); }, KvxErrorNotFound},
        {"null name", [&] { return sdk.KvxFeatureIntGet(c, nullptr, &i); }, KvxErrorBadParameter},
        {"null out", [&] { return sdk.KvxFeatureIntGet(c, "Width", nullptr); }, KvxErrorBadParameter},
        {"float in range", [&] { return sdk.KvxFeatureFloatSet(c, "ExposureTime", 32.0); }, KvxErrorSuccess},
        {"float below min", [&] { return sdk.KvxFeatureFloatSet(c, "ExposureTime", 31.9); }, KvxErrorInvalidValue},
        {"enum entry", [&] { return sdk.KvxFeatureEnumSet(c, "PixelFormat", "Mono12"); }, KvxErrorSuccess},
        {"enum unknown entry", [&] { return sdk.KvxFeatureEnumSet(c, "PixelFormat", "Mono7"); }, KvxErrorInvalidValue},
        {"enum unavailable", [&] { return sdk.KvxFeatureEnumSet(c, "PixelFormat", "RGB8"); }, KvxErrorInvalidValue},
        {"string fits", [&] { return sdk.KvxFeatureStringSet(c, "DeviceUserID", "left"); }, KvxErrorSuccess},
        {"string too long", [&] { return sdk.KvxFeatureStringSet(c, "DeviceUserID", "123456789"); },
         KvxErrorInvalidValue},
        {"bool", [&] { return sdk.KvxFeatureBoolSet(c, "ReverseX", 7); }, KvxErrorSuccess},
        {"access null", [&] { return sdk.KvxFeatureAccessQuery(c, "Width", &b, nullptr); }, KvxErrorBadParameter},
        {"string max null", [&] { return sdk.KvxFeatureStringMaxlengthQuery(c, "DeviceUserID", nullptr); },
         KvxErrorBadParameter},
        {"string get both null", [&] { return sdk.KvxFeatureStringGet(c, "DeviceUserID", nullptr, 0, nullptr); },
         KvxErrorBadParameter},
        {"enum range null count", [&] { return sdk.KvxFeatureEnumRangeQuery(c, "PixelFormat", nullptr, 0, nullptr); },
         KvxErrorBadParameter},
        {"enum available unknown", [&] { return sdk.KvxFeatureEnumIsAvailable(c, "PixelFormat", "X", &b); },
         KvxErrorInvalidValue},
        {"enum as int unknown", [&] { return sdk.KvxFeatureEnumAsInt(c, "PixelFormat", "X", &i); },
         KvxErrorInvalidValue},
        {"enum as string unknown", [&] { return sdk.KvxFeatureEnumAsString(c, "PixelFormat", 99, &e); },
         KvxErrorInvalidValue},
    };
    for (const Row& row : rows) EXPECT_EQ(row.call(), row.expected) << row.what;

    // The state the successful rows left behind, read through every typed getter.
    ASSERT_EQ(sdk.KvxFeatureIntGet(c, "Width", &i), KvxErrorSuccess);
    // 640 outlived the three refused writes that followed it.
    EXPECT_EQ(i, 640);
    ASSERT_EQ(sdk.KvxFeatureFloatGet(c, "ExposureTime", &d), KvxErrorSuccess);
    // 32.0 is the minimum itself, so the lower limit is inclusive, while 31.9 was refused.
    EXPECT_EQ(d, 32.0);
    ASSERT_EQ(sdk.KvxFeatureEnumGet(c, "PixelFormat", &e), KvxErrorSuccess);
    EXPECT_STREQ(e, "Mono12");
    ASSERT_EQ(sdk.KvxFeatureStringGet(c, "DeviceUserID", s, sizeof s, &n), KvxErrorSuccess);
    EXPECT_STREQ(s, "left");
    ASSERT_EQ(sdk.KvxFeatureBoolGet(c, "ReverseX", &b), KvxErrorSuccess);
    // The table wrote 7; a boolean reads back as 1 whatever nonzero value was set.
    EXPECT_EQ(b, 1);
    // The first result says readable, the second writable. PayloadSize and SecretKey are opposite
    // cases, so swapped results would be noticed.
    ASSERT_EQ(sdk.KvxFeatureAccessQuery(c, "PayloadSize", &b, &w), KvxErrorSuccess);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(w, 0);
    ASSERT_EQ(sdk.KvxFeatureAccessQuery(c, "SecretKey", &b, &w), KvxErrorSuccess);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(w, 1);
}

TEST_F(SimFeatures, RangesIncrementsAndEnumerationEntries) {
    Start(BaseConfiguration());
    KvxHandle_t c = Open("DEV_1");
    int64_t min = 0, max = 0, increment = 0;
    ASSERT_EQ(sdk.KvxFeatureIntRangeQuery(c, "Width", &min, &max), KvxErrorSuccess);
    EXPECT_EQ(min, 8);
    EXPECT_EQ(max, 2048);
    ASSERT_EQ(sdk.KvxFeatureIntIncrementQuery(c, "Height", &increment), KvxErrorSuccess);
    EXPECT_EQ(increment, 2);
    // The increment and the flag below start at values that differ from the expected answers, so a
    // call that writes nothing cannot pass.
    double fmin = 0, fmax = 0, finc = 7;
    KvxBool_t has = 1;
    ASSERT_EQ(sdk.KvxFeatureFloatRangeQuery(c, "ExposureTime", &fmin, &fmax), KvxErrorSuccess);
    EXPECT_EQ(fmin, 32.0);
    EXPECT_EQ(fmax, 1e6);
    ASSERT_EQ(sdk.KvxFeatureFloatIncrementQuery(c, "ExposureTime", &has, &finc), KvxErrorSuccess);
    // Without an increment only the flag is meaningful, so finc is not checked here.
    EXPECT_EQ(has, 0);
    ASSERT_EQ(sdk.KvxFeatureFloatIncrementQuery(c, "Gain", &has, &finc), KvxErrorSuccess);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(finc, 0.5);
    uint32_t maxLength = 0;
    ASSERT_EQ(sdk.KvxFeatureStringMaxlengthQuery(c, "DeviceUserID", &maxLength), KvxErrorSuccess);
    // This is the limit that refuses the nine-character string in the table above.
    EXPECT_EQ(maxLength, 8u);

    // Every entry is listed, available or not; a short array gets MoreData.
    uint32_t count = 0;
    ASSERT_EQ(sdk.KvxFeatureEnumRangeQuery(c, "PixelFormat", nullptr, 0, &count), KvxErrorSuccess);
    EXPECT_EQ(count, 3u);
    const char* names[4] = {};
    EXPECT_EQ(sdk.KvxFeatureEnumRangeQuery(c, "PixelFormat", names, 1, &count), KvxErrorMoreData);
    // On a short array the count is the number of names written, here 1 of 3. KvxCamerasList
    // differs: it answers the full count in the same situation.
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(names[0], "Mono8");
    // The array really has four slots but was announced as one, so the second must be untouched.
    EXPECT_EQ(names[1], nullptr);
    ASSERT_EQ(sdk.KvxFeatureEnumRangeQuery(c, "PixelFormat", names, 4, &count), KvxErrorSuccess);
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(names[1], "Mono12");
    EXPECT_STREQ(names[2], "RGB8");
    EXPECT_EQ(names[3], nullptr);
    KvxBool_t available = 1;
    ASSERT_EQ(sdk.KvxFeatureEnumIsAvailable(c, "PixelFormat", "RGB8", &available), KvxErrorSuccess);
    // RGB8 appears in the list above and is still unavailable, so being listed does not mean that
    // an entry can be set.
    EXPECT_EQ(available, 0);
    int64_t code = 0;
    ASSERT_EQ(sdk.KvxFeatureEnumAsInt(c, "PixelFormat", "Mono12", &code), KvxErrorSuccess);
    EXPECT_EQ(code, 17825797);
    ASSERT_EQ(sdk.KvxFeatureEnumAsInt(c, "PixelFormat", "Mono8", &code), KvxErrorSuccess);
    EXPECT_EQ(code, 0) << "an entry given by name takes its index";
    const char* name = nullptr;
    // The lookup by number also works for an entry that is not available.
    ASSERT_EQ(sdk.KvxFeatureEnumAsString(c, "PixelFormat", 35127316, &name), KvxErrorSuccess);
    EXPECT_STREQ(name, "RGB8");
}

// Asks for the size, then tries a buffer one byte too short, then one that fits exactly. The count
// is reset to 0 before the second and third calls, so each check sees what that call wrote.
TEST_F(SimFeatures, StringBufferTooSmallAnswersTheSizeNeeded) {
    Start(BaseConfiguration());
    const KvxHandle_t tl = Info("DEV_1").transportLayer;
    const std::string vendor = "TL by Quellin Imaging GmbH";
    // The text has 26 characters, so 27 bytes are needed with the terminating zero.
    const uint32_t needed = static_cast<uint32_t>(vendor.size() + 1);
    uint32_t filled = 0;
    ASSERT_EQ(sdk.KvxFeatureStringGet(tl, "TLVendorName", nullptr, 0, &filled), KvxErrorSuccess);
    EXPECT_EQ(filled, needed);
    // The filler makes a write into the short buffer visible.
    std::vector<char> buffer(needed, 'x');
    filled = 0;
    // 26 bytes would hold the text without its terminating zero. The call must refuse and leave
    // the buffer alone instead of cutting the text short, and still answer 27.
    EXPECT_EQ(sdk.KvxFeatureStringGet(tl, "TLVendorName", buffer.data(), needed - 1, &filled), KvxErrorMoreData);
    EXPECT_EQ(filled, needed);
    EXPECT_EQ(buffer[0], 'x');
    filled = 0;
    ASSERT_EQ(sdk.KvxFeatureStringGet(tl, "TLVendorName", buffer.data(), needed, &filled), KvxErrorSuccess);
    EXPECT_EQ(filled, needed);
    EXPECT_EQ(std::string(buffer.data()), vendor);
}

// Runs the same two commands, one on the stream and one on the camera, under each completion
// setting, and polls to see when the stream's command is done and when its effect shows.
TEST_F(SimFeatures, CommandsCompleteAtOnceNeverOrAfterTheirDelay) {
    struct Row {
        // This is raw JSON pasted into the configuration, so the words carry their own quotes and
        // the delay is a bare number.
        const char* completion;
        bool completes;
        unsigned delayMs;
    };
    const Row rows[] = {{"\"immediate\"", true, 0}, {"\"never\"", false, 0}, {"100", true, 100}};
    ClearSimEnvironment();
    ASSERT_TRUE(sdk.Load());
    ASSERT_EQ(sdk.KvxStartup(nullptr), KvxErrorSuccess);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.completion);
        const std::string configuration = std::string(R"({"cameras": [{"id": "C", "packetSize": 9000,
            "packetSizeCompletion": )") + row.completion +
                                          R"(, "features": [
            {"name": "AcquisitionStart", "type": "Command", "completion": )" +
                                          row.completion + "}]}]}";
        // The library is started once and each row loads its configuration into the running
        // library. No row closes its camera, so the handles are fetched anew after each load.
        ASSERT_EQ(sdk.LoadConfiguration(configuration.c_str()), 0);
        const KvxHandle_t camera = Open("C");
        const KvxHandle_t stream = Info("C").streams[0];

        KvxBool_t done = 0;
        ASSERT_EQ(sdk.KvxFeatureCommandIsDone(stream, "GVSPAdjustPacketSize", &done), KvxErrorSuccess);
        EXPECT_EQ(done, 1) << "a command that never ran is not busy";
        // Taken before the command runs, so the measured time can come out longer than the delay
        // but not shorter, and the lower bound below holds on a slow machine.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(sdk.KvxFeatureCommandRun(stream, "GVSPAdjustPacketSize"), KvxErrorSuccess);
        ASSERT_EQ(sdk.KvxFeatureCommandRun(camera, "AcquisitionStart"), KvxErrorSuccess);
        bool seenDone = false;
        int64_t packetSize = 0;
        // A command that should finish gets a generous limit, since the loop ends as soon as it is
        // done. One that never finishes uses up its whole limit, hence the short 300 ms.
        const auto deadline = start + std::chrono::milliseconds(row.completes ? 5000 : 300);
        while (!seenDone && std::chrono::steady_clock::now() < deadline) {
            // The size must be read before the done flag. The other way round, the command could
            // finish between the two calls, and a size of 9000 would be seen together with a flag
            // that still says busy.
            ASSERT_EQ(sdk.KvxFeatureIntGet(stream, "GVSPPacketSize", &packetSize), KvxErrorSuccess);
            ASSERT_EQ(sdk.KvxFeatureCommandIsDone(stream, "GVSPAdjustPacketSize", &done), KvxErrorSuccess);
            if (done) {
                seenDone = true;
                break;
            }
            // The new packet size only shows once the adjustment is done.
            EXPECT_EQ(packetSize, 1500);
            platform::SleepMilliseconds(5);
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(seenDone, row.completes);
        // A delay of 0 makes this trivial for the immediate row; for the delayed row it shows that
        // the command took at least 100 ms.
        if (seenDone) {
            EXPECT_GE(elapsed, std::chrono::milliseconds(row.delayMs));
        }
        // Read again, because the loop's last reading came before the done flag and may still be
        // the old size. A command that never completes must leave 1500.
        ASSERT_EQ(sdk.KvxFeatureIntGet(stream, "GVSPPacketSize", &packetSize), KvxErrorSuccess);
        EXPECT_EQ(packetSize, row.completes ? 9000 : 1500);
        // A camera command follows its own completion setting the same way.
        ASSERT_EQ(sdk.KvxFeatureCommandIsDone(camera, "AcquisitionStart", &done), KvxErrorSuccess);
        EXPECT_EQ(done != 0, row.completes);
    }
}

}  // namespace
}  // namespace simtest
