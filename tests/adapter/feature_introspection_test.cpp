// What a host learns about the features: names in byte order, type codes, the available entries
// of an enumeration and the attributes; and that none of it needs the camera's own texts.
#include <algorithm>
#include <set>

#include "tests/adapter/feature_fixture.h"

using harness::ConfigJson;
using harness::CountContaining;
using harness::ExpectInOrder;
using harness::FindLine;
using harness::HostDescriptor;
using harness::HostText;
using harness::SimCamera;

namespace {

// All names GetFeatureName gives, from index 0 until it answers 1.
std::vector<std::string> ListedNames(FeatureTest& test, std::function<uint32_t(int32_t, HostText&)> name) {
    std::vector<std::string> names;
    // The cap keeps a callback that never reports the end from looping forever; the cameras here
    // list at most 120 names.
    for (int32_t index = 0; index < 1000; ++index) {
        HostText text;
        // An error ends the loop just like the end of the list, so callers check the number of
        // names as well.
        if (name(index, text) != 0) break;
        names.push_back(text.str());
    }
    return names;
}

TEST_F(FeatureTest, HundredAndTwentyNamesComeInByteOrderThenTheEnd) {
    // 6 standard features, 2 in lower case, 112 generated: 120 listed; 2 of other types are not.
    HandOut(harness::StandardFeatures() + R"(,
        {"name": "zoom", "type": "Float"}, {"name": "aFirst", "type": "Bool"},
        {"name": "Blob", "type": "Raw"}, {"name": "Nothing", "type": "Int", "typeCode": 0})",
            R"("generatedFeatures": [{"count": 112, "prefix": "Gen", "type": "Int"}])");
    const std::vector<std::string> names =
        ListedNames(*this, [this](int32_t index, HostText& text) { return FeatureName(index, text); });
    // Stops the test on a wrong count, because the fixed positions 118 and 119 are read below.
    ASSERT_EQ(names.size(), 120u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "std::string compares unsigned bytes";
    // A set drops duplicates, so a size of 120 means that every name was listed once.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 120u);
    EXPECT_EQ(names.front(), "AcquisitionStart");
    // Two names start in lower case, so they take the last two of the 120 places.
    EXPECT_EQ(names[118], "aFirst") << "lower case after every upper-case name";
    EXPECT_EQ(names[119], "zoom");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Blob"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Nothing"), 0);

    const size_t logged = Log().size();
    // 120 is the first index past the end; the others check that negative and extreme values are
    // treated the same way.
    for (int32_t index : {120, 121, -1, INT32_MIN, INT32_MAX}) {
        HostText text;
        EXPECT_EQ(FeatureName(index, text), 1u) << index;
        EXPECT_TRUE(text.Untouched()) << index;
        EXPECT_TRUE(host.errorText.Untouched()) << index;
    }
    EXPECT_EQ(Log().size(), logged) << "the end of the list is silent";
    EXPECT_TRUE(sim.Journal().empty()) << "names come from the list taken at channel opening";
}

TEST_F(FeatureTest, CompatibleFeatureLeftFromAnEarlierOpeningIsReported) {
    // Channel 1 is opened again and its second feature listing fails: the list is empty now,
    // while the compatible features of the first opening are still there.
    sim.LoadConfiguration(ConfigJson({SimCamera(), SecondCamera()}));
    // Channel 1 is used through two descriptors here, one from each opening, and the fixture's own
    // descriptor is left aside.
    HostDescriptor first, second, again;
    ASSERT_EQ(host.GetVideoChannel(0, first), 0);
    ASSERT_EQ(host.GetVideoChannel(1, second), 0);
    sim.InjectFaultAfter(1, "KvxFeaturesList", nullptr, KvxErrorIO, 1);
    ASSERT_EQ(host.GetVideoChannel(1, again), 0);
    // GetVideoChannel still returns 0; the failure shows only in the descriptor's status.
    ASSERT_EQ(again->status, 1) << "the channel failed";

    HostText name;
    // Asked through the descriptor of the first opening, yet the answer reflects the failed second
    // one, since both stand for channel 1. Name index 0 leads to position 5 of a list that is now
    // empty.
    EXPECT_EQ(second->GetFeatureName(host.errorText.get(), 1, 0, name.get()), 1u);
    // "AcquisitionStart" comes first by name and was sixth in the list.
    EXPECT_EQ(host.errorText.str(), "GetFeatureName: ERROR. Invalid Korvex feature index=5.");
    EXPECT_TRUE(name.Untouched());
    EXPECT_NE(FindLine(Log(), "GetFeatureName: ERROR. Invalid Korvex feature index=5."), -1);
}

struct TypeRow {
    const char* feature;
    // The code the host must receive; 0xFFFFFFFF stands for a type the adapter does not support.
    uint32_t code;
};

TEST_F(FeatureTest, TypeCodesFollowTheHostsTable) {
    const TypeRow rows[] = {
        {"PixelFormat", 1}, {"Width", 2},        {"ExposureTime", 3},        {"AcquisitionStart", 4},
        {"ReverseX", 5},    {"DeviceUserID", 6}, {"ChunkBlob", 0xFFFFFFFFu},  // not supported: an answer, not an error
    };
    for (const TypeRow& row : rows) {
        // A starting value that is none of the expected codes, so a callback that returns 0
        // without writing the type is noticed.
        uint32_t type = 0xAAAAAAAAu;
        EXPECT_EQ(FeatureType(row.feature, type), 0u) << row.feature;
        EXPECT_EQ(type, row.code) << row.feature;
        EXPECT_TRUE(host.errorText.Untouched()) << row.feature;
    }
    uint32_t type = 0xAAAAAAAAu;
    // Names are compared with regard to case, so pixelformat is not PixelFormat.
    EXPECT_EQ(FeatureType("pixelformat", type), 1u);
    // On failure the caller's variable must keep its old value.
    EXPECT_EQ(type, 0xAAAAAAAAu);
    EXPECT_EQ(host.errorText.str(), "GetFeatureType: ERROR. channelID=0. Feature 'pixelformat' not found.");
    EXPECT_NE(FindLine(Log(), "GetFeatureType: ERROR. channelID=0. Feature 'pixelformat' not found."), -1);
    EXPECT_TRUE(sim.Journal().empty()) << "types need no camera";
}

TEST_F(FeatureTest, UnsupportedTypeIsHiddenFromTheListYetKnownByName) {
    const std::vector<std::string> names =
        ListedNames(*this, [this](int32_t index, HostText& text) { return FeatureName(index, text); });
    EXPECT_EQ(std::count(names.begin(), names.end(), "ChunkBlob"), 0);
    // 6 standard features and the 13 added by the fixture make 19, less the hidden ChunkBlob.
    EXPECT_EQ(names.size(), 18u) << "every other feature of the camera";
    uint32_t type = 0;
    EXPECT_EQ(FeatureType("ChunkBlob", type), 0u);
    EXPECT_EQ(type, 0xFFFFFFFFu);
    HostText value;
    // Being known by name does not make it readable: the read fails, and its text gives the type
    // as 7 rather than the code answered above.
    EXPECT_EQ(Read("ChunkBlob", value), 1u);
    EXPECT_EQ(host.errorText.str(), "ReadValue: ERROR for feature 'ChunkBlob'. Unknown feature type=7.");
}

TEST_F(FeatureTest, AvailableEntriesAreListedInSdkOrderAndTheEndIsLogged) {
    HostText entry;
    // The camera is closed after hand-out, and GetValidEnum does not open it.
    EXPECT_EQ(ValidEnum("Mode5", 0, entry), 1u);
    EXPECT_EQ(host.errorText.str(),
              "GetValidEnum: ERROR. KvxFeatureEnumRangeQuery failed for feature Mode5. Reason=KvxErrorBadHandle (-4)");
    // Comparing the whole journal proves that the one query with a null handle was the only SDK
    // call, so no opening was tried.
    EXPECT_EQ(sim.Journal(), std::vector<std::string>{"KvxFeatureEnumRangeQuery(null, \"Mode5\", null, 0) -> -4"});

    OpenByARead();
    // Alt and Burst are marked unavailable, so Auto moves up from position 3 of the configuration
    // to index 2.
    const char* const available[] = {"Off", "On", "Auto"};
    for (int32_t index = 0; index < 3; ++index) {
        HostText name;
        EXPECT_EQ(ValidEnum("Mode5", index, name), 0u) << index;
        EXPECT_EQ(name.str(), available[index]);
        EXPECT_TRUE(host.errorText.Untouched());
    }
    // 3 and 4 would be valid positions among all five entries, but only three are available.
    for (int32_t index : {3, 4, 5, -1}) {
        HostText name;
        EXPECT_EQ(ValidEnum("Mode5", index, name), 1u) << index;
        EXPECT_TRUE(name.Untouched());
        EXPECT_TRUE(host.errorText.Untouched());
    }
    // One line for each of the four indexes past the end; the three successful calls add none.
    EXPECT_EQ(CountContaining(Log(), "GetValidEnum: INFO: Feature 'Mode5' : 3/5 entries marked as available."), 4u);

    // Every call asks again: two listings and the availability of each of the five entries.
    sim.ClearJournal();
    // The first query passes no array and learns the count of 5, the second fetches the entries.
    // All five are then asked about, even though Auto, the fourth, already answers index 2. The 0
    // logged for Alt and Burst is the status of the query, not their availability.
    ASSERT_EQ(ValidEnum("Mode5", 2, entry), 0u);
    EXPECT_EQ(sim.Journal(),
              (std::vector<std::string>{"KvxFeatureEnumRangeQuery(camera:DEV_QG0001, \"Mode5\", null, 0) -> 0",
                                        "KvxFeatureEnumRangeQuery(camera:DEV_QG0001, \"Mode5\", ptr, 5) -> 0",
                                        "KvxFeatureEnumIsAvailable(camera:DEV_QG0001, \"Mode5\", \"Off\") -> 0",
                                        "KvxFeatureEnumIsAvailable(camera:DEV_QG0001, \"Mode5\", \"On\") -> 0",
                                        "KvxFeatureEnumIsAvailable(camera:DEV_QG0001, \"Mode5\", \"Alt\") -> 0",
                                        "KvxFeatureEnumIsAvailable(camera:DEV_QG0001, \"Mode5\", \"Auto\") -> 0",
                                        "KvxFeatureEnumIsAvailable(camera:DEV_QG0001, \"Mode5\", \"Burst\") -> 0"}));

    // An entry whose availability cannot be asked is dropped: "On" here.
    sim.InjectFaultAfter(1, "KvxFeatureEnumIsAvailable", "Mode5", KvxErrorIO, 1);
    HostText second;
    // The fault lets one query through and hits the next, so Off stays and On is lost. That leaves
    // Off, Auto, and index 1 becomes Auto.
    EXPECT_EQ(ValidEnum("Mode5", 1, second), 0u);
    EXPECT_EQ(second.str(), "Auto");
}

TEST_F(FeatureTest, EnumerationWithoutEntriesEndsAtOnce) {
    OpenByARead();
    // Even index 0 is past the end when there are no entries.
    for (int32_t index : {0, 1, -1}) {
        HostText entry;
        EXPECT_EQ(ValidEnum("Empty", index, entry), 1u) << index;
        EXPECT_TRUE(entry.Untouched());
        EXPECT_TRUE(host.errorText.Untouched());
    }
    EXPECT_EQ(CountContaining(Log(), "GetValidEnum: INFO: Feature 'Empty' : 0/0 entries marked as available."), 3u);
    // Three calls with two listings each; as the count is 0, the second listing looks just like
    // the first.
    EXPECT_EQ(CountContaining(sim.Journal(), "KvxFeatureEnumRangeQuery(camera:DEV_QG0001, \"Empty\", null, 0) -> 0"),
              6u)
        << "the second listing too goes without an array";
}

TEST_F(FeatureTest, UnknownEnumerationEndsSilently) {
    OpenByARead();
    // Taken after the opening read, which may log lines of its own.
    const size_t logged = Log().size();
    // One name differs from Mode5 only in case, the other is entirely unknown. Unlike
    // GetFeatureType, this callback leaves errorText alone for both.
    for (const char* name : {"mode5", "NoSuchFeature"}) {
        HostText entry;
        EXPECT_EQ(ValidEnum(name, 0, entry), 1u) << name;
        EXPECT_TRUE(host.errorText.Untouched()) << name;
        EXPECT_TRUE(entry.Untouched()) << name;
    }
    EXPECT_EQ(Log().size(), logged);
    // The name is turned down without asking the SDK, although the camera is open.
    EXPECT_TRUE(sim.Journal().empty());
}

struct AttrRow {
    const char* feature;
    uint32_t selector;
    // An empty string is different from null: it means the buffer was written and holds an empty
    // text, as for the description of Width.
    const char* answer;  // null: the buffer stays as it was
};

TEST_F(FeatureTest, AttributesAnswerDescriptionReadabilityAndWritability) {
    // Selector 1 needs no camera; 2 and 3 ask the closed camera with the empty handle.
    const AttrRow closed[] = {
        {"DeviceUserID", 1, "A name of the user's choice"},
        {"Width", 1, ""},
        {"Width", 2, "False"},
        {"Width", 3, "False"},
    };
    for (const AttrRow& row : closed) {
        HostText answer;
        // The result is 0 even where the query on the closed camera fails; the host sees False and
        // only the log tells the reason.
        EXPECT_EQ(FeatureAttr(row.feature, row.selector, answer), 0u) << row.feature << row.selector;
        EXPECT_EQ(answer.str(), row.answer) << row.feature << row.selector;
        EXPECT_TRUE(host.errorText.Untouched());
    }
    ExpectInOrder(Log(), {"GetFeatureAttr: ERROR while querying read feature access for 'Width': "
                          "Reason=KvxErrorBadHandle (-4)",
                          "GetFeatureAttr: ERROR while querying write feature access for 'Width': "
                          "Reason=KvxErrorBadHandle (-4)"});
    // One query each for selectors 2 and 3; the description rows add none.
    EXPECT_EQ(CountContaining(sim.Journal(), "KvxFeatureAccessQuery(null, \"Width\") -> -4"), 2u);

    OpenByARead();
    // Changed after the opening, so an answer remembered from then would be wrong for Height.
    sim.SetFeatureAccess("DEV_QG0001", "Height", "RO");
    const AttrRow open[] = {
        {"Width", 2, "True"},  {"Width", 3, "True"},  {"Height", 2, "True"}, {"Height", 3, "False"},
        {"Width", 0, nullptr}, {"Width", 4, nullptr}, {"Width", 7, nullptr}, {"Width", 0xFFFFFFFFu, nullptr},
    };
    for (const AttrRow& row : open) {
        HostText answer;
        // Selectors other than 1, 2 and 3 also answer 0, so the host can tell them apart only by
        // the untouched buffer.
        EXPECT_EQ(FeatureAttr(row.feature, row.selector, answer), 0u) << row.feature << row.selector;
        if (row.answer)
            EXPECT_EQ(answer.str(), row.answer) << row.feature << row.selector;
        else
            EXPECT_TRUE(answer.Untouched()) << row.selector;
        EXPECT_TRUE(host.errorText.Untouched());
    }
    // The answer is the camera's state now, not at opening.
    sim.SetFeatureAccess("DEV_QG0001", "Height", "RW");
    // Height answered False to the same question in the table above, before its access was changed
    // back.
    HostText writable;
    ASSERT_EQ(FeatureAttr("Height", 3, writable), 0u);
    EXPECT_EQ(writable.str(), "True");

    // Fails a single query, this time with the camera open, so the False below comes from the
    // fault and not from a missing handle.
    sim.InjectFault("KvxFeatureAccessQuery", "Width", KvxErrorIO, 1);
    HostText failed;
    EXPECT_EQ(FeatureAttr("Width", 2, failed), 0u) << "a failed query answers False with result 0";
    EXPECT_EQ(failed.str(), "False");
    EXPECT_TRUE(host.errorText.Untouched());

    HostText unknown;
    // Selector 1 needs no camera, so this failure can only come from the name.
    EXPECT_EQ(FeatureAttr("Nope", 1, unknown), 1u);
    EXPECT_EQ(host.errorText.str(), "GetFeatureAttr: ERROR. channelID=0. Feature 'Nope' not found.");
    EXPECT_TRUE(unknown.Untouched());
}

// The SDK's feature texts of this camera die with its close, which follows the listing at
// channel opening: everything the host learns later must come from the adapter's own copies.
// An SDK's flag byte counts as true only when it is exactly 1: a Bool value, readability and
// writability, an entry's availability handed out as 2 all read as false.
TEST_F(FeatureTest, FlagBytesOtherThanOneReadAsFalse) {
    HandOut(harness::StandardFeatures() + R"(,
        {"name": "FlagOne", "type": "Bool", "value": true},
        {"name": "FlagTwo", "type": "Bool", "value": true, "trueByte": 2},
        {"name": "ModeOne", "type": "Enum", "entries": ["A", "B"]},
        {"name": "ModeTwo", "type": "Enum", "entries": ["A", "B"], "trueByte": 2})");
    // On a closed camera selectors 2 and 3 answer False for every feature, which would hide the
    // difference between the flag bytes.
    OpenByARead();
    struct Row {
        const char* feature;
        const char* expected;  // the value, readability and writability
        // Used only by the two Mode rows; the Flag rows have no entries to list.
        bool entriesListed;
    };
    for (const Row& row : {Row{"FlagOne", "True", false}, Row{"FlagTwo", "False", false}, Row{"ModeOne", "True", true},
                           Row{"ModeTwo", "False", false}}) {
        harness::HostText answer;
        // The prefix of the name decides the check: Flag features have a Bool value to read, Mode
        // features have entries to list.
        if (std::string(row.feature).rfind("Flag", 0) == 0) {
            ASSERT_EQ(Read(row.feature, answer), 0u) << row.feature << ": " << host.errorText.str();
            EXPECT_EQ(answer.str(), row.expected) << row.feature << " value";
        } else {
            // For ModeTwo both availability flags come back as 2, so no entry counts as available
            // and index 0 is already past the end.
            EXPECT_EQ(ValidEnum(row.feature, 0, answer), row.entriesListed ? 0u : 1u) << row.feature;
            if (row.entriesListed) {
                EXPECT_EQ(answer.str(), "A");
            }
        }
        for (uint32_t selector : {2u, 3u}) {
            ASSERT_EQ(FeatureAttr(row.feature, selector, answer), 0u) << row.feature;
            // One expected text serves both selectors, because a feature's flag byte is the same
            // for reading and writing.
            EXPECT_EQ(answer.str(), row.expected) << row.feature << " selector " << selector;
        }
    }
}

TEST_F(FeatureTest, NamesAndDescriptionsOutliveTheCamerasClose) {
    // Hands the camera out a second time with the extra setting; the names, description and type
    // below are all asked for while it is closed.
    HandOut(FeatureCameraFeatures(), R"("volatileFeatureTexts": true)");
    const std::vector<std::string> names =
        ListedNames(*this, [this](int32_t index, HostText& text) { return FeatureName(index, text); });
    ASSERT_EQ(names.size(), 18u);
    EXPECT_EQ(names.front(), "AcquisitionStart");
    // This camera has no lower-case names, so Width comes last in byte order.
    EXPECT_EQ(names.back(), "Width");
    HostText description;
    ASSERT_EQ(FeatureAttr("DeviceUserID", 1, description), 0u) << host.errorText.str();
    EXPECT_EQ(description.str(), "A name of the user's choice");
    uint32_t type = 0;
    ASSERT_EQ(FeatureType("PixelFormat", type), 0u) << host.errorText.str();
    EXPECT_EQ(type, 1u);
    HostText value;
    // Left to the end because a read opens the camera again, and the checks above need it closed.
    ASSERT_EQ(Read("Offset", value), 0u) << host.errorText.str();
    // The configured value is -1; read as an unsigned 64-bit number that is 2^64 - 1.
    EXPECT_EQ(value.str(), "18446744073709551615");
}

}  // namespace
