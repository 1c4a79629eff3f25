// Features that depend on each other: values per selector entry, and offsets that must keep the
// image on the sensor.
#include <algorithm>

#include "tests/sim/sim_test_support.h"

using namespace simtest;

namespace {

// Builds two cameras whose features bind each other and checks which writes are accepted and what
// is held afterwards. T has a trigger selector and sensor limits, NOSENSOR has no limits to check
// against. The tests write through the SDK's calls and look at the result with Read, which can
// name a selector entry without moving the selector. Writes build on the state left by earlier
// ones, so their order matters.
std::string TriggerCamera() {
    return R"({"cameras": [{"id": "T", "features": [
  {"name": "TriggerSelector", "type": "Enum", "entries": ["AcquisitionStart", "FrameStart"], "value": "FrameStart"},
  {"name": "TriggerMode", "type": "Enum", "entries": ["Off", "On"], "value": "Off", "selector": "TriggerSelector",
   "values": {"AcquisitionStart": "On"}},
  {"name": "TriggerSource", "type": "Enum", "entries": ["Software", "Line0", "Line2"], "value": "Line2",
   "selector": "TriggerSelector"},
  {"name": "TriggerDelay", "type": "Float", "value": 1.5, "selector": "TriggerSelector", "values": {"FrameStart": 2.25}},
  {"name": "ExposureMode", "type": "Enum", "entries": ["Off", "Timed"], "value": "Timed"},
  {"name": "WidthMax", "type": "Int", "value": 1936, "access": "RO"},
  {"name": "HeightMax", "type": "Int", "value": 1216, "access": "RO"},
  {"name": "Width", "type": "Int", "value": 1936, "min": 8, "max": 1936, "increment": 8},
  {"name": "Height", "type": "Int", "value": 1216, "min": 2, "max": 1216, "increment": 2},
  {"name": "OffsetX", "type": "Int", "value": 0, "min": 0, "max": 1928, "increment": 8},
  {"name": "OffsetY", "type": "Int", "value": 0, "min": 0, "max": 1214, "increment": 2},
  {"name": "AcquisitionStart", "type": "Command"}
]}, {"id": "NOSENSOR", "features": [
  {"name": "Width", "type": "Int", "value": 640},
  {"name": "OffsetX", "type": "Int", "value": 0}
]}]})";
}

class SimFeatureRules : public SimTest {
protected:
    // What the camera holds, read past the journal; "<status>" when the read is refused.
    std::string Read(const char* camera, const char* feature, const char* entry = nullptr) {
        // Long enough for the values read through here, the longest being entry names such as
        // "FrameStart".
        char value[64];
        const int32_t status = sdk.ReadFeature(camera, feature, entry, value, sizeof value);
        // A refused read gives its status in brackets, such as "<-11>", so one string comparison
        // covers values and refusals alike.
        return status == KvxErrorSuccess ? std::string(value) : "<" + std::to_string(status) + ">";
    }
};

TEST_F(SimFeatureRules, SelectedFeaturesHoldOneValuePerSelectorEntry) {
    Start(TriggerCamera());
    KvxHandle_t t = Open("T");
    const char* value = nullptr;
    ASSERT_EQ(sdk.KvxFeatureEnumGet(t, "TriggerMode", &value), KvxErrorSuccess);
    EXPECT_STREQ(value, "Off") << "FrameStart is current and keeps the feature's own value";
    // "values" overrides the feature's own value for the entries it names; the others fall back to
    // it. TriggerMode overrides AcquisitionStart and TriggerDelay overrides FrameStart, so both
    // directions are covered.
    EXPECT_EQ(Read("T", "TriggerMode", "AcquisitionStart"), "On");
    EXPECT_EQ(Read("T", "TriggerDelay", "FrameStart"), "2.25");
    EXPECT_EQ(Read("T", "TriggerDelay", "AcquisitionStart"), "1.5");

    // Writes land on the current entry only and come back with it.
    EXPECT_EQ(sdk.KvxFeatureEnumSet(t, "TriggerMode", "On"), KvxErrorSuccess);
    // From here TriggerMode and TriggerSource mean the entry AcquisitionStart. Its mode goes from
    // "On" to "Off" and its source from "Line2" to "Line0", while FrameStart keeps the "On" just
    // written.
    EXPECT_EQ(sdk.KvxFeatureEnumSet(t, "TriggerSelector", "AcquisitionStart"), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxFeatureEnumSet(t, "TriggerMode", "Off"), KvxErrorSuccess);
    EXPECT_EQ(sdk.KvxFeatureEnumSet(t, "TriggerSource", "Line0"), KvxErrorSuccess);
    // Moving back brings out FrameStart's values again without writing them.
    EXPECT_EQ(sdk.KvxFeatureEnumSet(t, "TriggerSelector", "FrameStart"), KvxErrorSuccess);
    ASSERT_EQ(sdk.KvxFeatureEnumGet(t, "TriggerMode", &value), KvxErrorSuccess);
    EXPECT_STREQ(value, "On");
    ASSERT_EQ(sdk.KvxFeatureEnumGet(t, "TriggerSource", &value), KvxErrorSuccess);
    EXPECT_STREQ(value, "Line2");
    EXPECT_EQ(Read("T", "TriggerMode", "AcquisitionStart"), "Off");
    EXPECT_EQ(Read("T", "TriggerSource", "AcquisitionStart"), "Line0");
    EXPECT_EQ(Read("T", "TriggerSelector"), "FrameStart");
    EXPECT_EQ(Read("T", "ExposureMode"), "Timed");

    // A refused selector write moves nothing.
    EXPECT_EQ(sdk.KvxFeatureEnumSet(t, "TriggerSelector", "LineStart"), KvxErrorInvalidValue);
    EXPECT_EQ(Read("T", "TriggerSelector"), "FrameStart");
    EXPECT_EQ(Read("T", "TriggerMode"), "On");
    // The selector was written three times: there, back, and the refused "LineStart". Values
    // looked at with Read leave no such line.
    const std::vector<std::string> journal = sdk.Journal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& line) {
                                // A result of 0 means that the line starts with this text, not
                                // merely contains it.
                                return line.find("KvxFeatureEnumSet(camera:T, \"TriggerSelector\"") == 0;
                            }),
              3)
        << "every write is journaled, the refused one too";
}

TEST_F(SimFeatureRules, OffsetPlusSizeMustStayOnTheSensor) {
    Start(TriggerCamera());
    KvxHandle_t t = Open("T");
    KvxHandle_t n = Open("NOSENSOR");
    struct Row {
        KvxHandle_t camera;
        const char* feature;
        int64_t value;
        KvxError_t expected;
    };
    // The rows run in order on the same cameras. At first Width fills the sensor, so no offset
    // fits until it is 1920. With an offset of 16, 24 + 1920 and 16 + 1928 both give 1944, beyond
    // 1936. Vertically 216 + 1000 = 1216 just fits and 218 does not, although OffsetY alone may go
    // up to 1214.
    const Row rows[] = {
        {t, "OffsetX", 8, KvxErrorInvalidValue},  // 8 + 1936 leaves the sensor
        {t, "Width", 1920, KvxErrorSuccess},
        {t, "OffsetX", 16, KvxErrorSuccess},  // 16 + 1920 = 1936, the last column
        {t, "OffsetX", 24, KvxErrorInvalidValue},
        {t, "Width", 1928, KvxErrorInvalidValue},  // the size is bound by the offset as well
        {t, "OffsetY", 2, KvxErrorInvalidValue},
        {t, "Height", 1000, KvxErrorSuccess},
        {t, "OffsetY", 216, KvxErrorSuccess},
        {t, "OffsetY", 218, KvxErrorInvalidValue},
        {n, "OffsetX", 100000, KvxErrorSuccess},  // no sensor bound, no rule
        {n, "OffsetY", 0, KvxErrorNotFound},
    };
    for (const Row& row : rows)
        EXPECT_EQ(sdk.KvxFeatureIntSet(row.camera, row.feature, row.value), row.expected)
            << row.feature << "=" << row.value;
    // The refused writes left the last accepted values in place.
    EXPECT_EQ(Read("T", "OffsetX"), "16");
    EXPECT_EQ(Read("T", "Width"), "1920");
    EXPECT_EQ(Read("T", "OffsetY"), "216");
}

TEST_F(SimFeatureRules, ReadingBackRefusesWhatHasNoValue) {
    Start(TriggerCamera());
    // Room for three characters and the terminating zero: "Line2" is cut to "Lin" and the status
    // reports that there is more.
    char small[4];
    EXPECT_EQ(sdk.ReadFeature("T", "TriggerSource", nullptr, small, sizeof small), KvxErrorMoreData);
    EXPECT_STREQ(small, "Lin");
    const struct {
        const char* camera;
        const char* feature;
        const char* entry;
        const char* expected;
    } rows[] = {
        {"T", "WidthMax", nullptr, "1936"},
        {"T", "TriggerMode", "LineStart", "<-11>"},    // not an entry of the selector
        {"T", "ExposureMode", "FrameStart", "<-11>"},  // not selected at all
        {"T", "AcquisitionStart", nullptr, "<-10>"},   // a command holds no value
        {"T", "Gain", nullptr, "<-3>"},
        {"NONE", "Width", nullptr, "<-3>"},
    };
    // The rows are independent of each other, since reading changes nothing.
    for (const auto& row : rows) EXPECT_EQ(Read(row.camera, row.feature, row.entry), row.expected) << row.feature;
    // Comes last, because the cameras cannot be read after it.
    sdk.KvxShutdown();
    EXPECT_EQ(Read("T", "Width"), "<-2>") << "only a started SDK has cameras";
}

TEST_F(SimFeatureRules, SelectionsThatCannotBeResolvedAreRefused) {
    ClearSimEnvironment();
    // Loads the library without starting it; a configuration can be checked and refused before any
    // start.
    ASSERT_TRUE(sdk.Load());
    // In order: a selector that does not exist, one that is a Float and not an Enum, a feature
    // that selects itself, a value for an entry the selector lacks, a value that is no entry of
    // the feature, and values without a selector.
    const char* const refused[] = {
        R"({"cameras": [{"id": "A", "features": [{"name": "TriggerMode", "type": "Enum", "selector": "TriggerSelector"}]}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "Gain", "type": "Float"},
            {"name": "TriggerMode", "type": "Enum", "selector": "Gain"}]}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "TriggerMode", "type": "Enum", "selector": "TriggerMode"}]}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "S", "type": "Enum", "entries": ["One"]},
            {"name": "M", "type": "Enum", "entries": ["Off", "On"], "selector": "S", "values": {"Two": "On"}}]}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "S", "type": "Enum", "entries": ["One"]},
            {"name": "M", "type": "Enum", "entries": ["Off", "On"], "selector": "S", "values": {"One": "Maybe"}}]}]})",
        R"({"cameras": [{"id": "A", "features": [{"name": "M", "type": "Int", "values": {"One": 1}}]}]})",
    };
    for (const char* configuration : refused) EXPECT_EQ(sdk.LoadConfiguration(configuration), -1) << configuration;
}

}  // namespace
