// Opening a channel: the descriptor's slots and names, the feature list, exposure and size,
// packet-size negotiation, and the failures on the way.
#include <cstring>

#include "tests/adapter/adapter_fixture.h"

using harness::ConfigJson;
using harness::CountContaining;
using harness::ExpectInOrder;
using harness::FindLine;
using harness::HostDescriptor;
using harness::JsonString;
using harness::SimCamera;

namespace {

// Loads a simulated camera configuration, asks the host for a video channel, and checks three
// traces of that call: the descriptor's bytes, the adapter's log and the simulator's journal of
// library calls. The descriptor starts out filled with a known byte, so a field that was skipped
// can be told from one that was written. GetVideoChannel returns 0 in these tests even where the
// camera fails; the failure shows in the descriptor's status and the host's error text. Injected
// faults are set before the configuration is loaded and have to outlast that load.
class ChannelOpeningTest : public AdapterTest {
protected:
    // Hands out channel 0 of a one-camera configuration.
    int32_t OpenOne(const SimCamera& camera, HostDescriptor& descriptor, const std::string& extra = "") {
        sim.LoadConfiguration(ConfigJson({camera}, extra));
        return host.GetVideoChannel(0, descriptor);
    }
    // Compares byte by byte with the descriptor's fill, so one changed byte is enough for false. A
    // size of 0 gives true.
    bool Untouched(const void* field, size_t size) const {
        const unsigned char* bytes = static_cast<const unsigned char*>(field);
        for (size_t i = 0; i < size; ++i)
            if (bytes[i] != HostDescriptor::kFill) return false;
        return true;
    }
};

// The level in the descriptor decides how far the adapter writes. The basic function pointers are
// filled at each level tried, the five that start at GetFeatureName just above level 608, and the
// level itself comes back unchanged.
TEST_F(ChannelOpeningTest, ExtendedSlotsFollowTheHostsLayoutLevel) {
    sim.LoadConfiguration(ConfigJson({SimCamera(), SecondCamera()}));
    // 608 and 609 are the two sides of the limit. -1 and 700 show that the level is compared by
    // order and not with one exact value.
    for (int32_t level : {-1, 608, 609, 700}) {
        HostDescriptor descriptor(level);
        ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0) << level;
        VideoChannelDescriptor& d = *descriptor.get();
        EXPECT_EQ(d.layoutLevel, level);
        EXPECT_TRUE(Untouched(&d.unused4, 4));
        EXPECT_TRUE(Untouched(d.unused608, sizeof d.unused608));
        EXPECT_EQ(d.channelID, 0);
        for (const void* slot :
             {(const void*)d.SetupCommonParams, (const void*)d.GetImageAttributes, (const void*)d.GetImageStatus,
              (const void*)d.GetImage, (const void*)d.StartAcquisition, (const void*)d.StopAcquisition,
              (const void*)d.ExecuteCommand, (const void*)d.ReadValue, (const void*)d.WriteValue})
            EXPECT_NE(slot, nullptr) << level;
        const bool extended = level > 608;
        // The five pointers are checked as one block. Up to the limit each of its bytes must still
        // hold the fill; above it one changed byte satisfies the comparison, so two slots are also
        // checked by name.
        EXPECT_EQ(!Untouched(&d.GetFeatureName, 5 * sizeof(void*)), extended) << level;
        if (extended) {
            EXPECT_NE(d.ReleaseVideoChannel, nullptr);
            EXPECT_NE(d.GetFeatureAttr, nullptr);
        }
        EXPECT_TRUE(descriptor.GuardUntouched()) << "nothing is written beyond byte 683";
    }
    // Channel 0 was handed out four times before, yet this camera gets ID 1: the ID follows the
    // index asked for and does not count the calls.
    HostDescriptor second;
    ASSERT_EQ(host.GetVideoChannel(1, second), 0);
    EXPECT_EQ(second->channelID, 1);
}

struct VendorRow {
    std::string tlVendor;  // JSON value
    const char* prefix;
};

TEST_F(ChannelOpeningTest, DisplayNamePrefixComesFromTheTransportLayerVendor) {
    // The vendor is matched as a part of the text and with its case: "The Quellin Imaging Group,
    // Vision" counts although the name stands in the middle, "quellin imaging" does not. The bare
    // null is a JSON null and gets the same prefix as an unknown vendor.
    const VendorRow rows[] = {
        {JsonString("Quellin Imaging"), "Korvex/QLI TL: "},
        {JsonString("Quellin Imaging GmbH"), "Korvex/QLI TL: "},
        {JsonString("The Quellin Imaging Group, Vision"), "Korvex/QLI TL: "},
        {JsonString("quellin imaging"), "Korvex/Other: "},
        {JsonString("Arvendi Vision"), "Korvex/Other: "},
        {"null", "Korvex/Other: "},
    };
    for (const VendorRow& row : rows) {
        SimCamera camera;
        camera.tlVendor = row.tlVendor;
        camera.model = "QG-125M-Quadrant-20c";  // 20 characters
        HostDescriptor descriptor;
        ASSERT_EQ(OpenOne(camera, descriptor), 0) << row.tlVendor;
        EXPECT_EQ(std::string(descriptor->displayName), std::string(row.prefix) + camera.model) << row.tlVendor;
        EXPECT_STREQ(descriptor->serialNumber, "QG125-0001");
    }
    // The same descriptor is handed in twice. The default model gives a name of 15 + 7 = 22
    // characters, which the longer one of 15 + 20 = 35 must then replace in full.
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(SimCamera(), descriptor), 0);
    SimCamera twenty;
    twenty.model = std::string(20, 'Q');
    ASSERT_EQ(OpenOne(twenty, descriptor), 0);
    EXPECT_EQ(std::strlen(descriptor->displayName), 35u);
}

TEST_F(ChannelOpeningTest, OverlongNamesAreCutInsideTheirFields) {
    SimCamera camera;
    camera.model = std::string(400, 'M');
    camera.serial = std::string(300, 'S');
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(camera, descriptor), 0);
    // The uncut name would have 15 + 400 = 415 characters. An end at 255 also shows that the cut
    // text is terminated; without the closing zero byte it would run on into what follows.
    EXPECT_EQ(std::strlen(descriptor->displayName), 255u);
    EXPECT_EQ(std::strlen(descriptor->serialNumber), 255u);
    EXPECT_EQ(descriptor->width, 1936) << "the fields after the names are intact";
    EXPECT_TRUE(descriptor.GuardUntouched());
}

TEST_F(ChannelOpeningTest, ExposureAndImageSizeFillTheDescriptor) {
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(SimCamera(), descriptor), 0);
    EXPECT_EQ(descriptor->status, 0);
    EXPECT_DOUBLE_EQ(descriptor->exposureTime, 0.005) << "5000 us in seconds";
    EXPECT_DOUBLE_EQ(descriptor->exposureTimeMin, 32.0) << "the range start stays in microseconds";
    EXPECT_EQ(descriptor->width, 1936);
    EXPECT_EQ(descriptor->height, 1216);
    // The log fixes the order of an opening: open, packet size, feature list, availability flags,
    // close. The camera is closed again before the host gets the channel, so whatever uses the
    // channel next has to open it.
    ExpectInOrder(Log(), {"InitializeVideoChannel: devnum=0",
                          "InitializeVideoChannel: Camera OPENED successfully. channelID 0 (QG-125M [DEV_QG0001])",
                          "GigEAdjustPacketSize: GVSPAdjustPacketSize set to ",
                          "InitializeVideoChannel: Found 6 Korvex features (6 adapter compatible) for channelID 0 "
                          "(QG-125M [DEV_QG0001])",
                          "InitializeVideoChannel: bExposureTimeAvail=1, bExposureTimeAbsAvail=0, "
                          "bTriggerSourceAvail=0, bTriggerActivationAvail=0, bExposureModeAvail=0, "
                          "bTriggerModeAvail=1",
                          "InitializeVideoChannel: Camera CLOSED successfully. channelID 0 (QG-125M [DEV_QG0001])",
                          "GetVideoChannel: Video channelID 0 found and initialized!"});
    // The vendor is read from the transport layer before the camera is opened, so the display name
    // does not depend on the opening. The features are listed twice: with a null list to learn
    // their number, then with room for the 6 found.
    ExpectInOrder(
        sim.Journal(),
        {"KvxFeatureStringGet(tl:DEV_QG0001, \"TLVendorName\", 128)", "KvxCameraOpen(\"DEV_QG0001\", 1) -> 0",
         "KvxCameraInfoQueryByHandle(camera:DEV_QG0001", "KvxFeaturesList(camera:DEV_QG0001, null, 0, 88) -> 0",
         "KvxFeaturesList(camera:DEV_QG0001, ptr, 6, 88) -> 0",
         "KvxFeatureFloatGet(camera:DEV_QG0001, \"ExposureTime\") -> 0",
         "KvxFeatureFloatRangeQuery(camera:DEV_QG0001, \"ExposureTime\") -> 0",
         "KvxFeatureIntGet(camera:DEV_QG0001, \"Width\") -> 0", "KvxFeatureIntGet(camera:DEV_QG0001, \"Height\") -> 0",
         "KvxCameraClose(camera:DEV_QG0001) -> 0"});
}

TEST_F(ChannelOpeningTest, WidthAndHeightKeepOnlyTheirLow32Bits) {
    SimCamera camera;
    // 4294969232 is 4294967296 + 1936, so dropping the upper 32 bits leaves 1936. The height -1
    // has all its bits set and stays -1 after the same cut. The max and min are wide enough for
    // the features to hold these values.
    camera.features = R"({"name": "Width", "type": "Int", "value": 4294969232, "max": 8589934592},
                         {"name": "Height", "type": "Int", "value": -1, "min": -10})";
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(camera, descriptor), 0);
    EXPECT_EQ(descriptor->width, 1936);
    EXPECT_EQ(descriptor->height, -1);
}

TEST_F(ChannelOpeningTest, ExposureTimeIsPreferredOverExposureTimeAbs) {
    SimCamera camera;
    // The standard list already has ExposureTime at 5000 us. Taking the added feature by mistake
    // would show as 0.009 instead of 0.005.
    camera.features = harness::StandardFeatures() +
                      R"(, {"name": "ExposureTimeAbs", "type": "Float", "value": 9000.0, "min": 10.0, "max": 1e6})";
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(camera, descriptor), 0);
    EXPECT_DOUBLE_EQ(descriptor->exposureTime, 0.005);
    // Both features are logged as available, yet the second is neither read nor asked for its
    // range. The quotes in the search text limit it to this exact feature name.
    EXPECT_EQ(CountContaining(sim.Journal(), "\"ExposureTimeAbs\""), 0u);
    EXPECT_NE(FindLine(Log(), "bExposureTimeAvail=1, bExposureTimeAbsAvail=1"), -1);
}

TEST_F(ChannelOpeningTest, ExposureTimeAbsServesWhenItIsTheOnlyOne) {
    SimCamera camera;
    // This list replaces the standard one, so ExposureTime is missing. The units stay the same:
    // 20000 us become 0.02 s, and the minimum of 12.5 is passed on in microseconds.
    camera.features =
        R"({"name": "Width", "type": "Int", "value": 1280}, {"name": "Height", "type": "Int", "value": 1024},
                         {"name": "ExposureTimeAbs", "type": "Float", "value": 20000.0, "min": 12.5, "max": 1e6})";
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(camera, descriptor), 0);
    EXPECT_DOUBLE_EQ(descriptor->exposureTime, 0.02);
    EXPECT_DOUBLE_EQ(descriptor->exposureTimeMin, 12.5);
}

TEST_F(ChannelOpeningTest, CameraWithoutExposureFeatureOpensWithAWarning) {
    SimCamera camera;
    camera.features =
        R"({"name": "Width", "type": "Int", "value": 640}, {"name": "Height", "type": "Int", "value": 480})";
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(camera, descriptor), 0);
    EXPECT_EQ(descriptor->status, 0);
    // Nothing is written for a value the camera does not have, not even 0, and the status still
    // says success.
    EXPECT_TRUE(Untouched(&descriptor->exposureTime, sizeof(double)));
    EXPECT_TRUE(Untouched(&descriptor->exposureTimeMin, sizeof(double)));
    EXPECT_EQ(descriptor->width, 640);
    EXPECT_NE(FindLine(Log(),
                       "InitializeVideoChannel: WARNING: Neither ExposureTime nor ExposureTimeAbs feature was "
                       "found."),
              -1);
}

TEST_F(ChannelOpeningTest, TwoHundredFiftyFeaturesWithTenUnsupported) {
    SimCamera camera;
    // These come on top of the 6 standard features: 6 + 234 + 10 = 250, of which the 10 of type
    // Raw are left out, which gives 240.
    camera.extra = R"("generatedFeatures": [{"count": 234, "prefix": "Gen", "type": "Int"},
                                            {"count": 10, "prefix": "Raw", "type": "Raw"}])";
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(camera, descriptor), 0);
    const std::vector<std::string> log = Log();
    EXPECT_NE(FindLine(log, "Found 250 Korvex features (240 adapter compatible) for channelID 0"), -1);
    EXPECT_EQ(CountContaining(log, "InitializeVideoChannel: Datatype 7 for feature 'Raw"), 10u);
    EXPECT_EQ(CountContaining(log, "not supported."), 10u);
}

TEST_F(ChannelOpeningTest, OnlyTheFirstReadFailureIsReported) {
    SimCamera camera;
    HostDescriptor descriptor;
    sim.InjectFault("KvxFeatureFloatGet", "ExposureTime", -12, 1);
    sim.InjectFault("KvxFeatureIntGet", "Height", -20, 1);
    ASSERT_EQ(OpenOne(camera, descriptor), 0);
    EXPECT_EQ(descriptor->status, 1);
    EXPECT_EQ(host.errorText.str(), "GetVideoChannel: Unable to open cameraID 0 (QG-125M [DEV_QG0001]).");
    const std::vector<std::string> log = Log();
    // The camera is closed twice on this way out: InitializeVideoChannel succeeds, then
    // GetVideoChannel tries again and logs a failed close. The host's text is the general message;
    // the precise reason stays in the log.
    ExpectInOrder(log, {"InitializeVideoChannel: ERROR. KvxFeatureFloatGet ExposureTime failed. ChannelID=0. "
                        "Reason=KvxErrorTimeout (-12)",
                        "InitializeVideoChannel: Camera CLOSED successfully. channelID 0",
                        "GetVideoChannel: KvxCameraClose FAILED. channelID 0 (QG-125M [DEV_QG0001])",
                        "GetVideoChannel: Unable to open cameraID 0 (QG-125M [DEV_QG0001])."});
    EXPECT_EQ(CountContaining(log, "Height failed"), 0u);
    EXPECT_EQ(CountContaining(sim.Journal(), "KvxFeatureFloatRangeQuery(camera:DEV_QG0001, \"ExposureTime\")"), 1u)
        << "the range is read after a failed value all the same";
}

struct ReadFailureRow {
    const char* entry;
    const char* feature;
    const char* text;
};

TEST_F(ChannelOpeningTest, EachReadFailureHasItsOwnText) {
    const ReadFailureRow rows[] = {
        {"KvxFeatureFloatRangeQuery", "ExposureTime",
         "InitializeVideoChannel: ERROR. KvxFeatureFloatRangeQuery ExposureTime failed. ChannelID=0. "
         "Reason=KvxErrorNotFound (-3)"},
        {"KvxFeatureIntGet", "Width",
         "InitializeVideoChannel: ERROR. KvxFeatureIntGet Width failed. ChannelID=0. Reason=KvxErrorNotFound (-3)"},
        {"KvxFeatureIntGet", "Height",
         "InitializeVideoChannel: ERROR. KvxFeatureIntGet Height failed. ChannelID=0. Reason=KvxErrorNotFound (-3)"},
        {"KvxFeaturesList", nullptr,
         "InitializeVideoChannel: ERROR. KvxFeaturesList failed. ChannelID=0. Reason=KvxErrorNotFound (-3)"},
    };
    for (const ReadFailureRow& row : rows) {
        // The fault lasts for one call and is used up by its own row. Left over, it would fail the
        // next row's opening first and hide the text expected there.
        sim.InjectFault(row.entry, row.feature, -3, 1);
        HostDescriptor descriptor;
        ASSERT_EQ(OpenOne(SimCamera(), descriptor), 0) << row.text;
        EXPECT_EQ(descriptor->status, 1) << row.text;
        const std::vector<std::string> log = Log();
        EXPECT_EQ(CountContaining(log, row.text), 1u) << row.text;
        EXPECT_NE(FindLine(log, "InitializeVideoChannel: Camera CLOSED successfully. channelID 0"), -1) << row.text;
    }
}

// KvxFeaturesList is called once for the number and once for the entries. A failure of the first
// call has a text of its own, as the table above shows; a failure of the second is reported by
// GetVideoChannel's general message.
TEST_F(ChannelOpeningTest, FailedSecondFeatureListingFailsWithoutText) {
    sim.InjectFaultAfter(1, "KvxFeaturesList", nullptr, -14, 1);  // the counting call passes
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(SimCamera(), descriptor), 0);
    EXPECT_EQ(descriptor->status, 1);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(CountContaining(log, "KvxFeaturesList failed"), 0u);
    EXPECT_NE(FindLine(log, "GetVideoChannel: Unable to open cameraID 0"), -1);
}

TEST_F(ChannelOpeningTest, CameraThatCannotBeOpenedLeavesTheNextChannelUsable) {
    SimCamera refusing;
    refusing.openStatus = -6;
    sim.LoadConfiguration(ConfigJson({refusing, SecondCamera()}));
    HostDescriptor first;
    ASSERT_EQ(host.GetVideoChannel(0, first), 0);
    EXPECT_EQ(first->status, 1);
    EXPECT_EQ(host.errorText.str(), "GetVideoChannel: Unable to open cameraID 0 (QG-125M [DEV_QG0001]).");
    EXPECT_STREQ(first->displayName, "Korvex/QLI TL: QG-125M") << "names are written before the opening";
    EXPECT_NE(first->ReleaseVideoChannel, nullptr);
    ExpectInOrder(Log(), {"InitializeVideoChannel: ERROR. Error while opening camera. ChannelID=0. "
                          "Reason=KvxErrorInvalidAccess (-6)",
                          "GetVideoChannel: KvxCameraClose FAILED. channelID 0 (QG-125M [DEV_QG0001])",
                          "GetVideoChannel: Unable to open cameraID 0 (QG-125M [DEV_QG0001])."});

    // The failure stays with its channel: the next one opens from the same configuration, with its
    // own names and status 0.
    HostDescriptor second;
    ASSERT_EQ(host.GetVideoChannel(1, second), 0);
    EXPECT_EQ(second->status, 0);
    EXPECT_STREQ(second->displayName, "Korvex/Other: AR-1300C");
}

TEST_F(ChannelOpeningTest, FailedCloseIsReportedButTheChannelIsUsable) {
    SimCamera camera;
    // The close at the end of the opening fails once. By then the descriptor is complete, so the
    // status stays 0 although the error text is filled: a written text alone does not mean that
    // the channel failed.
    camera.closeStatus = -13;
    camera.closeFailures = 1;
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(camera, descriptor), 0);
    EXPECT_EQ(descriptor->status, 0);
    EXPECT_EQ(host.errorText.str(),
              "InitializeVideoChannel: ERROR. Error while closing camera. ChannelID=0. Reason=KvxErrorOther (-13)");
}

TEST_F(ChannelOpeningTest, PacketSizeNegotiationWaitsAtMostAboutTwoSeconds) {
    SimCamera camera;
    // The command is started but does not report its end, so the adapter has to give up by itself.
    // It logs the timeout, reads the packet size anyway and opens the channel with status 0.
    camera.packetSizeCompletion = JsonString("never");
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(camera, descriptor), 0);
    EXPECT_EQ(descriptor->status, 0);
    ExpectInOrder(Log(), {"GigEAdjustPacketSize: ERROR. Timeout exceeded. Feature='GVSPAdjustPacketSize'.",
                          "GigEAdjustPacketSize: GVSPAdjustPacketSize set to "});
    const std::vector<std::string> journal = sim.Journal();
    EXPECT_GT(CountContaining(journal, "KvxFeatureCommandIsDone(stream:DEV_QG0001, \"GVSPAdjustPacketSize\")"), 2u);
    EXPECT_EQ(CountContaining(journal, "KvxFeatureIntGet(stream:DEV_QG0001, \"GVSPPacketSize\")"), 1u);
}

TEST_F(ChannelOpeningTest, PacketSizeIsReadAfterACompletedNegotiation) {
    // One value is a JSON string, the other a bare JSON number. A braced list in a range loop
    // needs a single type, so the number is wrapped in std::string as well.
    for (const std::string& completion : {JsonString("immediate"), std::string("150")}) {
        SimCamera camera;
        camera.packetSizeCompletion = completion;
        camera.extra = R"("packetSize": 8972)";
        HostDescriptor descriptor;
        ASSERT_EQ(OpenOne(camera, descriptor), 0);
        const std::vector<std::string> log = Log();
        EXPECT_NE(FindLine(log, "GigEAdjustPacketSize: GVSPAdjustPacketSize set to 8972"), -1) << completion;
        EXPECT_EQ(CountContaining(log, "Timeout exceeded"), 0u) << completion;
    }
}

TEST_F(ChannelOpeningTest, CamerasWithoutGigEStreamSkipTheNegotiation) {
    SimCamera plain = SecondCamera();
    HostDescriptor descriptor;
    ASSERT_EQ(OpenOne(plain, descriptor), 0);
    EXPECT_EQ(CountContaining(Log(), "GigEAdjustPacketSize"), 0u) << "a stream without the command: no message";

    SimCamera streamless = SecondCamera();
    streamless.streams = "none";
    ASSERT_EQ(OpenOne(streamless, descriptor), 0);
    const std::vector<std::string> log = Log();
    // The first opening wrote no such line, so the one counted here belongs to the camera without
    // streams.
    EXPECT_EQ(CountContaining(log, "GigEAdjustPacketSize"), 1u);
    EXPECT_NE(FindLine(log, "GigEAdjustPacketSize: StreamCount=0"), -1);
}

}  // namespace

namespace {}  // namespace
