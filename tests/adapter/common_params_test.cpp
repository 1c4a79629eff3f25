// Common parameter setup: exposure, the four trigger modes, acquisition mode and region of
// interest, as the camera's journal and its resulting state show them.
#include <cstring>
#include <utility>

#include "host/common_params.h"
#include "tests/adapter/adapter_fixture.h"

using harness::ConfigJson;
using harness::CountContaining;
using harness::ExpectInOrder;
using harness::FindLine;
using harness::HostDescriptor;
using harness::SimCamera;

namespace {

// A camera's features by name, so that a test can drop or replace one.
class FeatureList {
public:
    // Replaces the JSON of a feature that is already there and keeps its place, or appends a new
    // one, so names stay unique. The name is just the list's key; it is not compared with the
    // "name" inside the JSON, so callers pass the same one in both. The returned reference lets
    // calls be chained, even on the temporary from TriggerCamera, as long as the result is copied
    // within the same expression, as the tables below do.
    FeatureList& Put(const std::string& name, const std::string& json) {
        for (auto& feature : features_)
            if (feature.first == name) {
                feature.second = json;
                return *this;
            }
        features_.emplace_back(name, json);
        return *this;
    }
    // An unknown name changes nothing, so dropping a feature twice does no harm.
    FeatureList& Drop(const std::string& name) {
        for (auto it = features_.begin(); it != features_.end(); ++it)
            if (it->first == name) {
                // Erasing invalidates the iterator, so the loop has to end here. One removal is
                // enough, because Put keeps no name twice.
                features_.erase(it);
                break;
            }
        return *this;
    }
    // Joins the features in list order with ", " and without enclosing brackets; an empty list
    // gives an empty string.
    std::string Json() const {
        std::string json;
        for (const auto& feature : features_) json += (json.empty() ? "" : ", ") + feature.second;
        return json;
    }

private:
    // Pairs of name and complete JSON object, in the order in which the names were first put.
    std::vector<std::pair<std::string, std::string>> features_;
};

// Builds the JSON object of an enumeration feature. entries is a list whose items are already
// quoted, value is the bare text, and more holds further members without a leading comma. Nothing
// is escaped, so name and value must not contain quotes.
std::string Enum(const std::string& name, const std::string& entries, const std::string& value,
                 const std::string& more = "") {
    return "{\"name\": \"" + name + "\", \"type\": \"Enum\", \"entries\": [" + entries + "], \"value\": \"" + value +
           "\"" + (more.empty() ? "" : ", " + more) + "}";
}

// A GenICam trigger camera with a 1936 x 1216 sensor. Its trigger features are selected by
// "TriggerSelector", which starts on `selector`; "TriggerMode" starts On for AcquisitionStart
// and Off for FrameStart, "TriggerSource" on `source` for both (empty: the camera has none).
FeatureList TriggerCamera(const std::string& source = "Software", const std::string& selector = "AcquisitionStart") {
    // This member makes a feature's value depend on the selector: each trigger keeps its own mode,
    // activation and source, and a write reaches the trigger that is selected at that moment.
    const std::string selected = R"("selector": "TriggerSelector")";
    FeatureList features;
    // ExposureMode starts on TriggerWidth and AcquisitionMode on SingleFrame, values that the
    // setup does not write in these tests, so a write can be told from the starting state. The
    // largest offsets leave room for the smallest image: 1928 + 8 = 1936 and 1214 + 2 = 1216.
    features.Put("TriggerSelector", Enum("TriggerSelector", R"("AcquisitionStart", "FrameStart")", selector))
        .Put("TriggerMode",
             Enum("TriggerMode", R"("Off", "On")", "Off", selected + R"(, "values": {"AcquisitionStart": "On"})"))
        .Put("TriggerActivation", Enum("TriggerActivation", R"("RisingEdge", "FallingEdge")", "RisingEdge", selected))
        .Put("ExposureTime", R"({"name": "ExposureTime", "type": "Float", "value": 5000, "min": 10, "max": 1000000})")
        .Put("ExposureAuto", Enum("ExposureAuto", R"("Off", "Once", "Continuous")", "Off"))
        .Put("ExposureMode", Enum("ExposureMode", R"("Off", "Timed", "TriggerWidth")", "TriggerWidth"))
        .Put("AcquisitionMode", Enum("AcquisitionMode", R"("Continuous", "SingleFrame")", "SingleFrame"))
        .Put("WidthMax", R"({"name": "WidthMax", "type": "Int", "value": 1936, "access": "RO"})")
        .Put("HeightMax", R"({"name": "HeightMax", "type": "Int", "value": 1216, "access": "RO"})")
        .Put("Width", R"({"name": "Width", "type": "Int", "value": 1936, "min": 8, "max": 1936, "increment": 8})")
        .Put("Height", R"({"name": "Height", "type": "Int", "value": 1216, "min": 2, "max": 1216, "increment": 2})")
        .Put("OffsetX", R"({"name": "OffsetX", "type": "Int", "value": 0, "min": 0, "max": 1928, "increment": 8})")
        .Put("OffsetY", R"({"name": "OffsetY", "type": "Int", "value": 0, "min": 0, "max": 1214, "increment": 2})");
    // The setup treats a camera without this feature differently, so an empty source leaves the
    // feature out altogether and does not give it an empty value.
    if (!source.empty())
        features.Put("TriggerSource",
                     Enum("TriggerSource", R"("Software", "Freerun", "Line0", "Line1", "Line2")", source, selected));
    return features;
}

// The host's record with its own bytes filled, so that reading them would show.
CommonParams Request(int32_t acqContinuous, int32_t acqTriggered, int32_t roix = 16, int32_t roiy = 8,
                     int32_t roiwidth = 640, int32_t roiheight = 480) {
    CommonParams params;
    std::memset(&params, 0xEE, sizeof params);
    // In seconds. The setup writes microseconds, so the journal shows 0.0025 * 1000000 = 2500.
    params.exposure = 0.0025;
    params.acqContinuous = acqContinuous;
    params.acqTriggered = acqTriggered;
    // 0 asks for the falling edge. The cameras start on the rising one, so the write shows in the
    // resulting state.
    params.acqTriggerLowToHigh = 0;
    params.roix = roix;
    params.roiy = roiy;
    params.roiwidth = roiwidth;
    params.roiheight = roiheight;
    return params;
}

// The end of a journal line: the status that the library call returned, 0 for success.
std::string Status(int status) { return " -> " + std::to_string(status); }
// Journal lines are compared as whole strings, so these helpers must match the simulator's format
// to the last blank. EnumSet("CAM100", "TriggerMode", "Off") gives
// KvxFeatureEnumSet(camera:CAM100, "TriggerMode", "Off") -> 0. A refused write is in the journal
// too, with its own status in place of the 0.
std::string EnumSet(const std::string& id, const std::string& feature, const std::string& value, int status = 0) {
    return "KvxFeatureEnumSet(camera:" + id + ", \"" + feature + "\", \"" + value + "\")" + Status(status);
}
// A read shows the feature and the status but not the value; what the setup made of the value has
// to be seen from its next calls.
std::string EnumGet(const std::string& id, const std::string& feature, int status = 0) {
    return "KvxFeatureEnumGet(camera:" + id + ", \"" + feature + "\")" + Status(status);
}
// Integer values stand without quotes, unlike the enumeration values above.
std::string IntSet(const std::string& id, const std::string& feature, long long value, int status = 0) {
    return "KvxFeatureIntSet(camera:" + id + ", \"" + feature + "\", " + std::to_string(value) + ")" + Status(status);
}
std::string IntGet(const std::string& id, const std::string& feature, int status = 0) {
    return "KvxFeatureIntGet(camera:" + id + ", \"" + feature + "\")" + Status(status);
}

// "<ch>" in an expected text stands for the row's channel.
std::string ForChannel(std::string text, size_t channel) {
    // Replaces the first marker, 4 being its length; a text without one comes back unchanged. For
    // channel 12, "ChannelID=<ch>." becomes "ChannelID=12.".
    const size_t at = text.find("<ch>");
    if (at != std::string::npos) text.replace(at, 4, std::to_string(channel));
    return text;
}

// A fault on one call: entry point, feature, and how many matching calls pass first.
struct Fault {
    const char* entry;
    // Null for a call that takes no feature, such as KvxCameraOpen.
    const char* feature;
    // With 1 the second matching call is hit. The setup writes each offset twice, first 0 and then
    // the one asked for, so a skip of 1 on "OffsetX" refuses the final write.
    int32_t skip = 0;
};
// The status that the injected faults of this fixture return. The simulated camera's own refusals
// in these tests are -3 and -11, so the journal tells the two kinds apart.
constexpr int32_t kRefusal = -13;  // KvxErrorOther
const char* const kOther = "Reason=KvxErrorOther (-13)";

// Runs SetupCommonParams on prepared cameras. HandOut has to come first: it fetches the entry
// point that Setup calls through. Handing out a channel leaves its camera closed, so the first
// Setup on a channel has to open it. CallLog and Calls then look at the last Setup alone.
class SetupTest : public AdapterTest {
protected:
    // One channel per camera, handed out; the journal starts empty afterwards.
    void HandOut(const std::vector<FeatureList>& cameras, const std::string& streams = "plain") {
        std::vector<SimCamera> configured;
        // Camera i gets its own ID and becomes channel i, which lets a test find the journal lines
        // that belong to one table row.
        for (size_t i = 0; i < cameras.size(); ++i) {
            SimCamera camera;
            camera.id = Id(i);
            camera.streams = streams;
            camera.features = cameras[i].Json();
            configured.push_back(camera);
        }
        sim.LoadConfiguration(ConfigJson(configured));
        for (size_t i = 0; i < cameras.size(); ++i) {
            HostDescriptor descriptor;
            // ASSERT_EQ needs a function that returns void, which is why HandOut gives no result;
            // a failing camera ends it here.
            ASSERT_EQ(host.GetVideoChannel(static_cast<int32_t>(i), descriptor), 0);
            ASSERT_EQ(descriptor->status, 0) << Id(i);
            // The pointer outlives the descriptor it is read from. The one from the last camera
            // serves for all channels, because the channel is an argument of the call.
            setup_ = descriptor->SetupCommonParams;
        }
        sim.ClearJournal();
    }
    // The IDs have three digits up to channel 899, so none is the beginning of another, as CAM1
    // would be of CAM10. Searches for a part of a journal line depend on that.
    static std::string Id(size_t channel) { return "CAM" + std::to_string(100 + channel); }

    // Makes one call and returns its result. params is taken by value, so the adapter works on a
    // copy and a test can pass the same record again.
    uint32_t Setup(int64_t channel, CommonParams params, const std::vector<Fault>& faults = {}) {
        // The faults are set after the channels were handed out, so the openings in HandOut cannot
        // use them up. Each one refuses a single call.
        for (const Fault& fault : faults) sim.InjectFaultAfter(fault.skip, fault.entry, fault.feature, kRefusal, 1);
        // Without this, a text from an earlier row would pass for one written by this call.
        host.errorText.Reset();
        sim.ClearJournal();
        // The log is not cleared; its length is remembered, and CallLog starts from there.
        logBefore_ = Log().size();
        const uint32_t result = setup_(host.errorText.get(), channel, &params);
        // A fault whose call was not made would otherwise hit the next Setup.
        sim.ClearFaults();
        return result;
    }
    // The log entries the last Setup wrote.
    std::vector<std::string> CallLog() const {
        const std::vector<std::string> log = Log();
        // The smaller of the two lengths keeps the start inside the log: should the log be shorter
        // than the mark, the result is empty instead of starting past the end.
        return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(std::min(logBefore_, log.size())),
                                        log.end());
    }
    // The journal lines of the last Setup that name one of these features.
    std::vector<std::string> Calls(std::initializer_list<const char*> features) const {
        // The outer loop walks the journal, so the calls keep their order across all the features
        // asked for, and the order can be compared too.
        std::vector<std::string> calls;
        for (const std::string& line : sim.Journal())
            for (const char* feature : features)
                if (line.find(std::string("\"") + feature + "\"") != std::string::npos) {
                    // The search text includes the quotes, so "Width" does not find a call on
                    // "WidthMax". The break keeps a line that names two of the features from being
                    // added twice.
                    calls.push_back(line);
                    break;
                }
        return calls;
    }

private:
    // Null until HandOut has run, so Setup must not be called before it.
    SetupCommonParams_t setup_ = nullptr;
    // Length of the log just before the last Setup.
    size_t logBefore_ = 0;
};

TEST_F(SetupTest, ClosedCameraIsOpenedNegotiatedWrittenInOrderAndLeftOpen) {
    // The "gige" stream is what brings the packet size negotiation into the journal below.
    HandOut({TriggerCamera()}, "gige");
    const std::string id = Id(0);
    CommonParams params = Request(0, 0);
    // Request asks for the falling edge; here the rising one is wanted.
    params.acqTriggerLowToHigh = 1;
    EXPECT_EQ(Setup(0, params), 0u);
    EXPECT_TRUE(host.errorText.Untouched()) << host.errorText.str();
    // The whole journal is compared, so an extra call fails the test as a missing one does. Mode,
    // source and activation go to the trigger selected last, so each selector write must come
    // before them. The offsets are set to 0 before the size, because an old offset plus a new
    // width could exceed the sensor, and get their real values after it. No KvxCameraClose
    // appears: the camera is left open.
    EXPECT_EQ(sim.Journal(), (std::vector<std::string>{
                                 "KvxCameraOpen(\"" + id + "\", 1)" + Status(0),
                                 "KvxCameraInfoQueryByHandle(camera:" + id + ", 80)" + Status(0),
                                 "KvxFeatureCommandRun(stream:" + id + ", \"GVSPAdjustPacketSize\")" + Status(0),
                                 "KvxFeatureCommandIsDone(stream:" + id + ", \"GVSPAdjustPacketSize\")" + Status(0),
                                 "KvxFeatureIntGet(stream:" + id + ", \"GVSPPacketSize\")" + Status(0),
                                 EnumGet(id, "ExposureAuto"),
                                 "KvxFeatureFloatSet(camera:" + id + ", \"ExposureTime\", 2500)" + Status(0),
                                 EnumSet(id, "TriggerSelector", "AcquisitionStart"),
                                 EnumSet(id, "TriggerMode", "Off"),
                                 EnumSet(id, "TriggerSelector", "FrameStart"),
                                 EnumSet(id, "TriggerMode", "On"),
                                 EnumSet(id, "TriggerSource", "Software"),
                                 EnumSet(id, "AcquisitionMode", "Continuous"),
                                 EnumSet(id, "TriggerActivation", "RisingEdge"),
                                 IntSet(id, "OffsetX", 0),
                                 IntSet(id, "OffsetY", 0),
                                 IntGet(id, "WidthMax"),
                                 IntSet(id, "Width", 640),
                                 IntGet(id, "HeightMax"),
                                 IntSet(id, "Height", 480),
                                 IntSet(id, "OffsetX", 16),
                                 IntSet(id, "OffsetY", 8),
                             }));
    // The log adds what the journal cannot show: which features were found, that ExposureAuto
    // counts as off, and which mode was chosen from the two flags.
    ExpectInOrder(CallLog(), {
                                 "SetupCommonParams: channelID=0",
                                 "SetupCommonParams: Camera OPENED successfully. channelID 0 (QG-125M [" + id + "])",
                                 "GigEAdjustPacketSize: GVSPAdjustPacketSize set to 8228",
                                 "SetupCommonParams: bExposureAutoOff=1",
                                 "SetupCommonParams: bExposureTimeAvail=1, bExposureTimeAbsAvail=0, "
                                 "bTriggerSourceAvail=1, bTriggerActivationAvail=1, bExposureModeAvail=1, "
                                 "bTriggerModeAvail=1",
                                 "SetupCommonParams: INFO: ExposureTime set to: 2500.000000us.",
                                 "SetupCommonParams: INFO: acqContinuous=0, acqTriggered=0, acqTriggerLowToHigh=1",
                                 "SetupCommonParams: INFO: Trigger Mode = 'MANUAL'",
                                 "SetTriggerSelector: Set to 'AcquisitionStart'",
                                 "SetTriggerMode: Set to 'Off'",
                                 "SetTriggerSelector: Set to 'FrameStart'",
                                 "SetTriggerMode: Set to 'On'",
                                 "SetTriggerSource: Set to 'Software'",
                                 "SetAcquisitionMode: Set to 'Continuous'",
                                 "SetTriggerActivation: Set to 'RisingEdge'",
                                 "SetupCommonParams: INFO: roix=16, roiy=8, roiwidth=640, roiheight=480",
                             });
    // These read the camera's state, not its calls. AcquisitionMode started on SingleFrame and the
    // exposure on 5000.
    EXPECT_EQ(sim.ReadFeature(id, "AcquisitionMode"), "Continuous");
    EXPECT_EQ(sim.ReadFeature(id, "ExposureTime"), "2500");

    // The same request again. Setup cleared the journal, so a first line that reads ExposureAuto
    // proves that neither an opening nor a negotiation came before it.
    EXPECT_EQ(Setup(0, params), 0u);
    EXPECT_EQ(sim.Journal().front(), EnumGet(id, "ExposureAuto")) << "the camera stayed open";
}

// What one trigger of the camera ends with.
struct TriggerState {
    const char* mode;
    const char* source;  // ignored on a camera without "TriggerSource"
    const char* activation;
};

// One camera and one request, with the calls and the final state they must lead to. Both are
// needed: the right writes in the journal could still have reached the wrong trigger, which shows
// in the state.
struct ModeRow {
    const char* name;
    // The two flags together pick the mode: 0 and 0 is MANUAL, 1 and 0 FREERUN, 1 and 1 HARDWARE
    // AUTO, 0 and 1 HARDWARE SEMI-AUTO.
    int32_t acqContinuous;
    int32_t acqTriggered;
    const char* initialSource;  // on both triggers; "" for a camera without "TriggerSource"
    // The trigger writes in order: feature and value, a null value for a read.
    std::vector<std::pair<const char*, const char*>> writes;
    // State of the trigger of that name after the call, whichever one the selector is left on.
    TriggerState acquisitionStart;
    TriggerState frameStart;
    const char* selector;  // where the selector is left
    // TriggerWidth, the starting value, where the setup leaves the feature alone; Off or Timed on
    // a camera without "TriggerSource".
    const char* exposureMode;
    const char* modeLine;  // null: no mode is chosen
};

// With a source feature, the first trigger is switched off and the second gets its mode, source
// and edge, because the selector stays on it. The second is AcquisitionStart for HARDWARE
// SEMI-AUTO and FrameStart for the other modes. MANUAL and FREERUN write Software without looking.
// The hardware modes read the source first and replace Software or Freerun by Line0, but keep
// Line2, so those rows end with a read.
TEST_F(SetupTest, FourModesWriteTheirTriggersAndLeaveTheirState) {
    const char* const S = "TriggerSelector";
    const char* const M = "TriggerMode";
    const char* const T = "TriggerSource";
    const char* const E = "ExposureMode";
    const char* const kAcq = "AcquisitionStart";
    const char* const kFrame = "FrameStart";
    // Every camera starts with AcquisitionStart On, FrameStart Off, both RisingEdge, the selector
    // on AcquisitionStart and ExposureMode TriggerWidth; the edge asked for is falling.
    // clang-format off
    const std::vector<ModeRow> rows = {
        {"MANUAL from Software", 0, 0, "Software",
         {{S, kAcq}, {M, "Off"}, {S, kFrame}, {M, "On"}, {T, "Software"}},
         {"Off", "Software", "RisingEdge"}, {"On", "Software", "FallingEdge"}, kFrame, "TriggerWidth", "MANUAL"},
        {"MANUAL from Freerun", 0, 0, "Freerun",
         {{S, kAcq}, {M, "Off"}, {S, kFrame}, {M, "On"}, {T, "Software"}},
         {"Off", "Freerun", "RisingEdge"}, {"On", "Software", "FallingEdge"}, kFrame, "TriggerWidth", "MANUAL"},
        {"MANUAL from Line2", 0, 0, "Line2",
         {{S, kAcq}, {M, "Off"}, {S, kFrame}, {M, "On"}, {T, "Software"}},
         {"Off", "Line2", "RisingEdge"}, {"On", "Software", "FallingEdge"}, kFrame, "TriggerWidth", "MANUAL"},
        {"FREERUN from Software", 1, 0, "Software",
         {{S, kAcq}, {M, "Off"}, {S, kFrame}, {M, "Off"}, {T, "Software"}},
         {"Off", "Software", "RisingEdge"}, {"Off", "Software", "FallingEdge"}, kFrame, "TriggerWidth", "FREERUN"},
        {"FREERUN from Freerun", 1, 0, "Freerun",
         {{S, kAcq}, {M, "Off"}, {S, kFrame}, {M, "Off"}, {T, "Software"}},
         {"Off", "Freerun", "RisingEdge"}, {"Off", "Software", "FallingEdge"}, kFrame, "TriggerWidth", "FREERUN"},
        {"FREERUN from Line2", 1, 0, "Line2",
         {{S, kAcq}, {M, "Off"}, {S, kFrame}, {M, "Off"}, {T, "Software"}},
         {"Off", "Line2", "RisingEdge"}, {"Off", "Software", "FallingEdge"}, kFrame, "TriggerWidth", "FREERUN"},
        {"HARDWARE AUTO from Software", 1, 1, "Software",
         {{S, kAcq}, {M, "Off"}, {S, kFrame}, {M, "On"}, {T, nullptr}, {T, "Line0"}},
         {"Off", "Software", "RisingEdge"}, {"On", "Line0", "FallingEdge"}, kFrame, "TriggerWidth", "HARDWARE AUTO"},
        {"HARDWARE AUTO from Freerun", 1, 1, "Freerun",
         {{S, kAcq}, {M, "Off"}, {S, kFrame}, {M, "On"}, {T, nullptr}, {T, "Line0"}},
         {"Off", "Freerun", "RisingEdge"}, {"On", "Line0", "FallingEdge"}, kFrame, "TriggerWidth", "HARDWARE AUTO"},
        {"HARDWARE AUTO from Line2", 1, 1, "Line2",
         {{S, kAcq}, {M, "Off"}, {S, kFrame}, {M, "On"}, {T, nullptr}},
         {"Off", "Line2", "RisingEdge"}, {"On", "Line2", "FallingEdge"}, kFrame, "TriggerWidth", "HARDWARE AUTO"},
        {"HARDWARE SEMI-AUTO from Software", 0, 1, "Software",
         {{S, kFrame}, {M, "Off"}, {S, kAcq}, {M, "On"}, {T, nullptr}, {T, "Line0"}},
         {"On", "Line0", "FallingEdge"}, {"Off", "Software", "RisingEdge"}, kAcq, "TriggerWidth", "HARDWARE SEMI-AUTO"},
        {"HARDWARE SEMI-AUTO from Freerun", 0, 1, "Freerun",
         {{S, kFrame}, {M, "Off"}, {S, kAcq}, {M, "On"}, {T, nullptr}, {T, "Line0"}},
         {"On", "Line0", "FallingEdge"}, {"Off", "Freerun", "RisingEdge"}, kAcq, "TriggerWidth", "HARDWARE SEMI-AUTO"},
        {"HARDWARE SEMI-AUTO from Line2", 0, 1, "Line2",
         {{S, kFrame}, {M, "Off"}, {S, kAcq}, {M, "On"}, {T, nullptr}},
         {"On", "Line2", "FallingEdge"}, {"Off", "Line2", "RisingEdge"}, kAcq, "TriggerWidth", "HARDWARE SEMI-AUTO"},
        // Flags other than 0 and 1 choose no mode, yet count as 1 for the writes.
        {"acqContinuous 2 configures like FREERUN", 2, 0, "Line2",
         {{S, kAcq}, {M, "Off"}, {S, kFrame}, {M, "Off"}, {T, "Software"}},
         {"Off", "Line2", "RisingEdge"}, {"Off", "Software", "FallingEdge"}, kFrame, "TriggerWidth", nullptr},
        {"acqTriggered 2 configures like HARDWARE SEMI-AUTO", 0, 2, "Freerun",
         {{S, kFrame}, {M, "Off"}, {S, kAcq}, {M, "On"}, {T, nullptr}, {T, "Line0"}},
         {"On", "Line0", "FallingEdge"}, {"Off", "Freerun", "RisingEdge"}, kAcq, "TriggerWidth", nullptr},
        // Without "TriggerSource" the selector is never written: both mode writes land on the
        // trigger it is on, and the exposure mode stands in for the source.
        {"MANUAL without TriggerSource", 0, 0, "", {{M, "Off"}, {M, "On"}, {E, "Off"}},
         {"On", "", "FallingEdge"}, {"Off", "", "RisingEdge"}, kAcq, "Off", "MANUAL"},
        {"FREERUN without TriggerSource", 1, 0, "", {{M, "Off"}, {M, "Off"}, {E, "Off"}},
         {"Off", "", "FallingEdge"}, {"Off", "", "RisingEdge"}, kAcq, "Off", "FREERUN"},
        {"HARDWARE AUTO without TriggerSource", 1, 1, "", {{M, "Off"}, {M, "On"}, {E, "Timed"}},
         {"On", "", "FallingEdge"}, {"Off", "", "RisingEdge"}, kAcq, "Timed", "HARDWARE AUTO"},
        {"HARDWARE SEMI-AUTO without TriggerSource", 0, 1, "", {{M, "Off"}, {M, "On"}, {E, "Timed"}},
         {"On", "", "FallingEdge"}, {"Off", "", "RisingEdge"}, kAcq, "Timed", "HARDWARE SEMI-AUTO"},
    };
    // clang-format on
    std::vector<FeatureList> cameras;
    // Each row gets its own camera, so none starts from the state that another left. Row, camera
    // and channel share one index.
    for (const ModeRow& row : rows) cameras.push_back(TriggerCamera(row.initialSource));
    HandOut(cameras);

    for (size_t i = 0; i < rows.size(); ++i) {
        const ModeRow& row = rows[i];
        SCOPED_TRACE(row.name);
        const std::string id = Id(i);
        // An empty source made TriggerCamera leave the feature out.
        const bool hasSource = *row.initialSource != '\0';
        // The edge asked for is falling, so FallingEdge in a row marks the trigger that was
        // selected when the activation was written.
        EXPECT_EQ(Setup(static_cast<int64_t>(i), Request(row.acqContinuous, row.acqTriggered)), 0u);
        EXPECT_TRUE(host.errorText.Untouched()) << host.errorText.str();

        // A null value in the row becomes an expected read. TriggerActivation is not part of this
        // comparison; it is checked by its state below.
        std::vector<std::string> expected;
        for (const auto& write : row.writes)
            expected.push_back(write.second ? EnumSet(id, write.first, write.second) : EnumGet(id, write.first));
        EXPECT_EQ(Calls({S, M, T, E}), expected);

        // The trigger that the mode does not use is checked as well, because a write made under
        // the wrong selector would show there.
        const std::pair<const char*, const TriggerState*> triggers[] = {{kAcq, &row.acquisitionStart},
                                                                        {kFrame, &row.frameStart}};
        for (const auto& trigger : triggers) {
            SCOPED_TRACE(trigger.first);
            EXPECT_EQ(sim.ReadFeature(id, M, trigger.first), trigger.second->mode);
            EXPECT_EQ(sim.ReadFeature(id, "TriggerActivation", trigger.first), trigger.second->activation);
            // "<-3>" is what ReadFeature gives for a feature the camera does not have, -3 being
            // KvxErrorNotFound.
            EXPECT_EQ(sim.ReadFeature(id, T, trigger.first), hasSource ? trigger.second->source : "<-3>");
        }
        // This comes after the reads above, which name their trigger as an argument and must not
        // move the selector from where the setup left it.
        EXPECT_EQ(sim.ReadFeature(id, S), row.selector);
        EXPECT_EQ(sim.ReadFeature(id, E), row.exposureMode);
        EXPECT_EQ(sim.ReadFeature(id, "AcquisitionMode"), "Continuous");

        const std::vector<std::string> log = CallLog();
        // Without "TriggerSource" the two attempts to select a trigger each end in a warning and
        // make no library call, although the camera does have a "TriggerSelector".
        EXPECT_EQ(CountContaining(log, "SetTriggerSelector: WARNING. TriggerSelector not supported."),
                  hasSource ? 0u : 2u);
        // The part before the mode's name is enough to show that no mode was logged, whatever the
        // name would have been.
        const std::string modeLine = "SetupCommonParams: INFO: Trigger Mode = '";
        if (row.modeLine) {
            EXPECT_NE(FindLine(log, modeLine + row.modeLine + "'"), -1);
        } else {
            EXPECT_EQ(CountContaining(log, modeLine), 0u);
        }
    }
}

// A camera with its exposure features, and the calls and the log line that a request for 2500 us
// must cause on it.
struct ExposureRow {
    const char* name;
    FeatureList features;
    std::vector<std::string> calls;  // journal lines, "#" for the camera ID
    const char* logged;              // the success line, or null
    // The value as logged: 1 when ExposureAuto reads Off or is missing, 0 when it reads
    // Continuous.
    int exposureAutoOff;
};

// A read of ExposureAuto that fails with -3 counts as no auto exposure, so the exposure is written
// and the error text stays untouched. Continuous suppresses the write, yet the call succeeds. So
// does a camera that has no exposure feature at all.
TEST_F(SetupTest, ExposureIsWrittenOnlyWithoutAutoExposureAndPrefersExposureTime) {
    // Its range allows 2500 too, so the preference for ExposureTime is not forced by a limit.
    const std::string abs = R"({"name": "ExposureTimeAbs", "type": "Float", "value": 8000, "min": 10, "max": 2000000})";
    // Put replaces the camera's own ExposureAuto with this one, which differs in its starting
    // value.
    const std::string continuous = Enum("ExposureAuto", R"("Off", "Once", "Continuous")", "Continuous");
    // clang-format off
    const std::vector<ExposureRow> rows = {
        {"auto exposure Off", TriggerCamera(),
         {"KvxFeatureEnumGet(camera:#, \"ExposureAuto\") -> 0", "KvxFeatureFloatSet(camera:#, \"ExposureTime\", 2500) -> 0"},
         "SetupCommonParams: INFO: ExposureTime set to: 2500.000000us.", 1},
        {"auto exposure Continuous", TriggerCamera().Put("ExposureAuto", continuous),
         {"KvxFeatureEnumGet(camera:#, \"ExposureAuto\") -> 0"}, nullptr, 0},
        {"no auto exposure", TriggerCamera().Drop("ExposureAuto"),
         {"KvxFeatureEnumGet(camera:#, \"ExposureAuto\") -> -3", "KvxFeatureFloatSet(camera:#, \"ExposureTime\", 2500) -> 0"},
         "SetupCommonParams: INFO: ExposureTime set to: 2500.000000us.", 1},
        {"both exposure features", TriggerCamera().Put("ExposureTimeAbs", abs),
         {"KvxFeatureEnumGet(camera:#, \"ExposureAuto\") -> 0", "KvxFeatureFloatSet(camera:#, \"ExposureTime\", 2500) -> 0"},
         "SetupCommonParams: INFO: ExposureTime set to: 2500.000000us.", 1},
        {"only ExposureTimeAbs", TriggerCamera().Drop("ExposureTime").Put("ExposureTimeAbs", abs),
         {"KvxFeatureEnumGet(camera:#, \"ExposureAuto\") -> 0", "KvxFeatureFloatSet(camera:#, \"ExposureTimeAbs\", 2500) -> 0"},
         "SetupCommonParams: INFO: ExposureTimeAbs set to: 2500.000000us.", 1},
        {"only ExposureTimeAbs, auto exposure Continuous",
         TriggerCamera().Drop("ExposureTime").Put("ExposureTimeAbs", abs).Put("ExposureAuto", continuous),
         {"KvxFeatureEnumGet(camera:#, \"ExposureAuto\") -> 0"}, nullptr, 0},
        {"no exposure feature", TriggerCamera().Drop("ExposureTime"),
         {"KvxFeatureEnumGet(camera:#, \"ExposureAuto\") -> 0"}, nullptr, 1},
    };
    // clang-format on
    std::vector<FeatureList> cameras;
    for (const ExposureRow& row : rows) cameras.push_back(row.features);
    HandOut(cameras);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ExposureRow& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Setup(static_cast<int64_t>(i), Request(0, 0)), 0u);
        EXPECT_TRUE(host.errorText.Untouched()) << host.errorText.str();
        std::vector<std::string> expected;
        // call is a copy, so the table stays as it is. Each text needs a "#": without one, find
        // gives npos and replace throws.
        for (std::string call : row.calls) expected.push_back(call.replace(call.find('#'), 1, Id(i)));
        // An exact comparison: a row that lists the ExposureAuto read alone also demands that no
        // exposure is written.
        EXPECT_EQ(Calls({"ExposureAuto", "ExposureTime", "ExposureTimeAbs"}), expected);
        const std::vector<std::string> log = CallLog();
        EXPECT_NE(FindLine(log, "SetupCommonParams: bExposureAutoOff=" + std::to_string(row.exposureAutoOff)), -1);
        // The colon limits this to the exposure lines; the trigger functions log "Set to" with a
        // capital letter and no colon.
        EXPECT_EQ(CountContaining(log, "set to: "), row.logged ? 1u : 0u);
        if (row.logged) {
            EXPECT_NE(FindLine(log, row.logged), -1);
        }
    }
}

// One region request on a camera of its own, and what the caller, the library and the log get to
// see of it.
struct RoiRow {
    const char* name;
    FeatureList features;
    // Set for this row's call alone; an empty list leaves refusals to the simulated camera.
    std::vector<Fault> faults;
    int32_t roix, roiy, roiwidth, roiheight;
    // 1 when the call fails. A warning leaves it at 0 although it may fill the error text.
    uint32_t result;
    const char* text;  // null: untouched; "<ch>" stands for the channel
    // The ROI calls in order: "Name=value" a write, "Name?" a read, a status after a blank.
    std::vector<std::string> calls;
    // Every warning and error the call logged, in order ("<ch>" as above).
    std::vector<std::string> complaints;
};

// Turns a short token into a full journal line. "Width=4000 -11" splits at the blank into a write
// of 4000 and the status -11. "WidthMax?" has neither a blank nor an equals sign, so it becomes a
// read with status 0.
std::string RoiCall(const std::string& id, const std::string& token) {
    const size_t blank = token.find(' ');
    // Without a blank, npos makes substr take the whole token.
    const std::string call = token.substr(0, blank);
    const int status = blank == std::string::npos ? 0 : std::stoi(token.substr(blank + 1));
    const size_t equals = call.find('=');
    // The last character is the question mark and is cut off; the rest is the feature's name.
    if (equals == std::string::npos) return IntGet(id, call.substr(0, call.size() - 1), status);
    return IntSet(id, call.substr(0, equals), std::stoll(call.substr(equals + 1)), status);
}

// The size is cut to the sensor without a message, 4000 x 2000 to 1936 x 1216; if WidthMax cannot
// be read, 4000 is written and the camera refuses it. A failed reset at the start is a warning
// that names the offset asked for, not the 0 written. A failed final offset is a warning if the
// feature is missing (-3) and the offset asked for is 0; otherwise it is an error and the call
// returns 1.
TEST_F(SetupTest, RegionOfInterestEdgeCases) {
    // The two beginnings differ in the word that matters: in this table a row with an ERROR
    // returns 1, a row with warnings alone returns 0.
    const std::string w = "SetupCommonParams: WARNING. KvxFeatureIntSet ";
    const std::string e = "SetupCommonParams: ERROR. KvxFeatureIntSet ";
    const std::string notFound = "Reason=KvxErrorNotFound (-3)";
    const std::string other = kOther;
    // clang-format off
    const std::vector<RoiRow> rows = {
        {"roiwidth above WidthMax is written as WidthMax, silently", TriggerCamera(), {}, 0, 0, 4000, 2000, 0, nullptr,
         {"OffsetX=0", "OffsetY=0", "WidthMax?", "Width=1936", "HeightMax?", "Height=1216", "OffsetX=0", "OffsetY=0"}, {}},
        {"a failed WidthMax read keeps roiwidth", TriggerCamera(), {{"KvxFeatureIntGet", "WidthMax"}}, 0, 0, 4000, 480,
         1, "SetupCommonParams: ERROR. KvxFeatureIntSet Width=4000 failed. ChannelID=<ch>. Reason=KvxErrorInvalidValue (-11)",
         {"OffsetX=0", "OffsetY=0", "WidthMax? -13", "Width=4000 -11", "HeightMax?", "Height=480", "OffsetX=0", "OffsetY=0"},
         {"SetupCommonParams: WARNING. KvxFeatureIntGet WidthMax failed. ChannelID=<ch>. " + other,
          e + "Width=4000 failed. ChannelID=<ch>. Reason=KvxErrorInvalidValue (-11)"}},
        {"a failed HeightMax read is only logged", TriggerCamera(), {{"KvxFeatureIntGet", "HeightMax"}}, 0, 0, 640, 480,
         0, nullptr,
         {"OffsetX=0", "OffsetY=0", "WidthMax?", "Width=640", "HeightMax? -13", "Height=480", "OffsetX=0", "OffsetY=0"},
         {"SetupCommonParams: WARNING. KvxFeatureIntGet HeightMax failed. ChannelID=<ch>. " + other}},
        {"the leading OffsetX reset warns with the offset asked for", TriggerCamera(), {{"KvxFeatureIntSet", "OffsetX"}},
         16, 8, 640, 480, 0, "SetupCommonParams: WARNING. KvxFeatureIntSet OffsetX=16 failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)",
         {"OffsetX=0 -13", "OffsetY=0", "WidthMax?", "Width=640", "HeightMax?", "Height=480", "OffsetX=16", "OffsetY=8"},
         {w + "OffsetX=16 failed. ChannelID=<ch>. " + other}},
        {"the leading OffsetY reset warns with the offset asked for", TriggerCamera(), {{"KvxFeatureIntSet", "OffsetY"}},
         16, 8, 640, 480, 0, "SetupCommonParams: WARNING. KvxFeatureIntSet OffsetY=8 failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)",
         {"OffsetX=0", "OffsetY=0 -13", "WidthMax?", "Width=640", "HeightMax?", "Height=480", "OffsetX=16", "OffsetY=8"},
         {w + "OffsetY=8 failed. ChannelID=<ch>. " + other}},
        {"no OffsetX and roix 0: two warnings, success", TriggerCamera().Drop("OffsetX"), {}, 0, 8, 640, 480, 0,
         "SetupCommonParams: WARNING. KvxFeatureIntSet OffsetX=0 failed. ChannelID=<ch>. Reason=KvxErrorNotFound (-3)",
         {"OffsetX=0 -3", "OffsetY=0", "WidthMax?", "Width=640", "HeightMax?", "Height=480", "OffsetX=0 -3", "OffsetY=8"},
         {w + "OffsetX=0 failed. ChannelID=<ch>. " + notFound, w + "OffsetX=0 failed. ChannelID=<ch>. " + notFound}},
        {"no OffsetX and roix 8 fails", TriggerCamera().Drop("OffsetX"), {}, 8, 8, 640, 480, 1,
         "SetupCommonParams: ERROR. KvxFeatureIntSet OffsetX=8 failed. ChannelID=<ch>. Reason=KvxErrorNotFound (-3)",
         {"OffsetX=0 -3", "OffsetY=0", "WidthMax?", "Width=640", "HeightMax?", "Height=480", "OffsetX=8 -3", "OffsetY=8"},
         {w + "OffsetX=8 failed. ChannelID=<ch>. " + notFound, e + "OffsetX=8 failed. ChannelID=<ch>. " + notFound}},
        {"no OffsetY and roiy 0: two warnings, success", TriggerCamera().Drop("OffsetY"), {}, 16, 0, 640, 480, 0,
         "SetupCommonParams: WARNING. KvxFeatureIntSet OffsetY=0 failed. ChannelID=<ch>. Reason=KvxErrorNotFound (-3)",
         {"OffsetX=0", "OffsetY=0 -3", "WidthMax?", "Width=640", "HeightMax?", "Height=480", "OffsetX=16", "OffsetY=0 -3"},
         {w + "OffsetY=0 failed. ChannelID=<ch>. " + notFound, w + "OffsetY=0 failed. ChannelID=<ch>. " + notFound}},
        {"no OffsetY and roiy 4 fails", TriggerCamera().Drop("OffsetY"), {}, 16, 4, 640, 480, 1,
         "SetupCommonParams: ERROR. KvxFeatureIntSet OffsetY=4 failed. ChannelID=<ch>. Reason=KvxErrorNotFound (-3)",
         {"OffsetX=0", "OffsetY=0 -3", "WidthMax?", "Width=640", "HeightMax?", "Height=480", "OffsetX=16", "OffsetY=4 -3"},
         {w + "OffsetY=4 failed. ChannelID=<ch>. " + notFound, e + "OffsetY=4 failed. ChannelID=<ch>. " + notFound}},
        {"offset 0 refused for another reason than a missing feature is an error", TriggerCamera(),
         {{"KvxFeatureIntSet", "OffsetX", 1}}, 0, 0, 640, 480, 1,
         "SetupCommonParams: ERROR. KvxFeatureIntSet OffsetX=0 failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)",
         {"OffsetX=0", "OffsetY=0", "WidthMax?", "Width=640", "HeightMax?", "Height=480", "OffsetX=0 -13", "OffsetY=0"},
         {e + "OffsetX=0 failed. ChannelID=<ch>. " + other}},
        {"an offset that leaves the sensor is the camera's refusal", TriggerCamera(), {}, 8, 0, 1936, 1216, 1,
         "SetupCommonParams: ERROR. KvxFeatureIntSet OffsetX=8 failed. ChannelID=<ch>. Reason=KvxErrorInvalidValue (-11)",
         {"OffsetX=0", "OffsetY=0", "WidthMax?", "Width=1936", "HeightMax?", "Height=1216", "OffsetX=8 -11", "OffsetY=0"},
         {e + "OffsetX=8 failed. ChannelID=<ch>. Reason=KvxErrorInvalidValue (-11)"}},
        {"an offset left set is reset before the full width is written",
         TriggerCamera()
             .Put("OffsetX", R"({"name": "OffsetX", "type": "Int", "value": 64, "min": 0, "max": 1928, "increment": 8})")
             .Put("Width", R"({"name": "Width", "type": "Int", "value": 640, "min": 8, "max": 1936, "increment": 8})"),
         {}, 0, 0, 1936, 1216, 0, nullptr,
         {"OffsetX=0", "OffsetY=0", "WidthMax?", "Width=1936", "HeightMax?", "Height=1216", "OffsetX=0", "OffsetY=0"}, {}},
    };
    // clang-format on
    std::vector<FeatureList> cameras;
    // In the row whose offset leaves the sensor, 8 + 1936 = 1944 is more than 1936. In the last
    // row 64 + 1936 = 2000 would be too much as well, but the old offset is reset before the width
    // is written.
    for (const RoiRow& row : rows) cameras.push_back(row.features);
    HandOut(cameras);
    for (size_t i = 0; i < rows.size(); ++i) {
        const RoiRow& row = rows[i];
        SCOPED_TRACE(row.name);
        // Both flags are 0 throughout, so the trigger part is the same in each row and adds no
        // complaint of its own.
        EXPECT_EQ(
            Setup(static_cast<int64_t>(i), Request(0, 0, row.roix, row.roiy, row.roiwidth, row.roiheight), row.faults),
            row.result);
        // Where a text is expected, it is the last of the row's complaints. The failed HeightMax
        // read shows that a complaint can also stay in the log alone.
        if (row.text) {
            EXPECT_EQ(host.errorText.str(), ForChannel(row.text, i));
        } else {
            EXPECT_TRUE(host.errorText.Untouched()) << host.errorText.str();
        }
        std::vector<std::string> expected;
        for (const std::string& token : row.calls) expected.push_back(RoiCall(Id(i), token));
        // Each offset appears twice in the list, and the size must stand between its reset and its
        // final write.
        EXPECT_EQ(Calls({"OffsetX", "OffsetY", "WidthMax", "Width", "HeightMax", "Height"}), expected);
        std::vector<std::string> complaints, logged;
        for (const std::string& line : row.complaints) complaints.push_back(ForChannel(line, i));
        // The search minds the case, so a status name such as KvxErrorOther does not count as an
        // ERROR.
        for (const std::string& line : CallLog())
            if (line.find("WARNING") != std::string::npos || line.find("ERROR") != std::string::npos)
                logged.push_back(line);
        // The lists are compared as a whole, so a row without complaints also demands that none
        // was logged.
        EXPECT_EQ(logged, complaints);
    }
}

// One request with one or two refused calls. result tells whether they make the whole setup fail
// or just leave a text.
struct FailureRow {
    const char* name;
    FeatureList features;
    std::vector<Fault> faults;
    int32_t acqContinuous;
    int32_t acqTriggered;
    uint32_t result;
    const char* text;                 // "<ch>" stands for the channel
    // By default nothing is ruled out.
    const char* unwritten = nullptr;  // a feature the call must not write then
};

// Refused exposure, size and final offset writes make the call return 1; refused trigger, exposure
// mode and acquisition mode calls leave a text and return 0. None of them ends the setup. The
// error text holds one message, and a later one from the trigger or acquisition functions replaces
// even a fatal one. A final offset that fails after a fatal failure adds no text.
TEST_F(SetupTest, OnlyExposureSizeAndFinalOffsetsFailTheCallAndTheLastTextStands) {
    // ExposureMode is written on a camera without "TriggerSource", so the row that refuses this
    // write needs one.
    const FeatureList withoutSource = TriggerCamera("");
    // Without ExposureTime the setup falls back to ExposureTimeAbs, which is the write to be
    // refused. The chained calls work on a temporary that is copied here.
    const FeatureList absOnly =
        TriggerCamera()
            .Drop("ExposureTime")
            .Put("ExposureTimeAbs",
                 R"({"name": "ExposureTimeAbs", "type": "Float", "value": 8000, "min": 10, "max": 2000000})");
    // clang-format off
    const std::vector<FailureRow> rows = {
        {"TriggerSelector", TriggerCamera(), {{"KvxFeatureEnumSet", "TriggerSelector"}}, 0, 0, 0,
         "SetTriggerSelector: ERROR. KvxFeatureEnumSet TriggerSelector failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"TriggerMode", TriggerCamera(), {{"KvxFeatureEnumSet", "TriggerMode"}}, 0, 0, 0,
         "SetTriggerMode: ERROR. KvxFeatureEnumSet TriggerMode failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"ExposureMode", withoutSource, {{"KvxFeatureEnumSet", "ExposureMode"}}, 0, 0, 0,
         "SetExposureMode: ERROR. KvxFeatureEnumSet ExposureMode failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"SetTriggerSource", TriggerCamera(), {{"KvxFeatureEnumSet", "TriggerSource"}}, 1, 0, 0,
         "SetTriggerSource: ERROR. KvxFeatureEnumSet TriggerSource failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        // The source is unknown after a failed read, so it is left as it is.
        {"ResetTriggerSource read", TriggerCamera(), {{"KvxFeatureEnumGet", "TriggerSource"}}, 1, 1, 0,
         "ResetTriggerSource: ERROR. KvxFeatureEnumGet TriggerSource failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)",
         "TriggerSource"},
        {"ResetTriggerSource write", TriggerCamera(), {{"KvxFeatureEnumSet", "TriggerSource"}}, 0, 1, 0,
         "ResetTriggerSource: ERROR. KvxFeatureEnumSet TriggerSource failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"AcquisitionMode", TriggerCamera(), {{"KvxFeatureEnumSet", "AcquisitionMode"}}, 0, 0, 0,
         "SetAcquisitionMode: ERROR. KvxFeatureEnumSet AcquisitionMode failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"TriggerActivation", TriggerCamera(), {{"KvxFeatureEnumSet", "TriggerActivation"}}, 0, 0, 0,
         "SetTriggerActivation: ERROR. KvxFeatureEnumSet TriggerActivation failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"ExposureTime", TriggerCamera(), {{"KvxFeatureFloatSet", "ExposureTime"}}, 0, 0, 1,
         "SetupCommonParams: ERROR. KvxFeatureFloatSet ExposureTime failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"ExposureTimeAbs", absOnly, {{"KvxFeatureFloatSet", "ExposureTimeAbs"}}, 0, 0, 1,
         "SetupCommonParams: ERROR. KvxFeatureFloatSet ExposureTimeAbs failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"Width", TriggerCamera(), {{"KvxFeatureIntSet", "Width"}}, 0, 0, 1,
         "SetupCommonParams: ERROR. KvxFeatureIntSet Width=640 failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"Height", TriggerCamera(), {{"KvxFeatureIntSet", "Height"}}, 0, 0, 1,
         "SetupCommonParams: ERROR. KvxFeatureIntSet Height=480 failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"final OffsetX", TriggerCamera(), {{"KvxFeatureIntSet", "OffsetX", 1}}, 0, 0, 1,
         "SetupCommonParams: ERROR. KvxFeatureIntSet OffsetX=16 failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"final OffsetY", TriggerCamera(), {{"KvxFeatureIntSet", "OffsetY", 1}}, 0, 0, 1,
         "SetupCommonParams: ERROR. KvxFeatureIntSet OffsetY=8 failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"a later warning replaces a fatal text", TriggerCamera(),
         {{"KvxFeatureFloatSet", "ExposureTime"}, {"KvxFeatureEnumSet", "AcquisitionMode"}}, 0, 0, 1,
         "SetAcquisitionMode: ERROR. KvxFeatureEnumSet AcquisitionMode failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
        {"after a fatal failure the final OffsetY says nothing", TriggerCamera(),
         {{"KvxFeatureFloatSet", "ExposureTime"}, {"KvxFeatureIntSet", "OffsetY", 1}}, 0, 0, 1,
         "SetupCommonParams: ERROR. KvxFeatureFloatSet ExposureTime failed. ChannelID=<ch>. Reason=KvxErrorOther (-13)"},
    };
    // clang-format on
    std::vector<FeatureList> cameras;
    for (const FailureRow& row : rows) cameras.push_back(row.features);
    HandOut(cameras);
    for (size_t i = 0; i < rows.size(); ++i) {
        const FailureRow& row = rows[i];
        SCOPED_TRACE(row.name);
        // A fault without a skip refuses the first matching call. Of the two TriggerSelector
        // writes the first fails; its text stands, because the second succeeds and writes none.
        EXPECT_EQ(Setup(static_cast<int64_t>(i), Request(row.acqContinuous, row.acqTriggered), row.faults), row.result);
        const std::string text = ForChannel(row.text, i);
        EXPECT_EQ(host.errorText.str(), text);
        EXPECT_NE(FindLine(CallLog(), text), -1) << "the text is logged as well";
        // One write is the reset, the other the final offset. The latter is the last write of a
        // setup, so no failure cut it short.
        EXPECT_EQ(Calls({"OffsetY"}).size(), 2u) << "the setup ran to its end";
        if (row.unwritten) {
            // The search text stops before the feature's closing quote and the value, so a write
            // of whatever value would be found.
            EXPECT_EQ(CountContaining(sim.Journal(), "KvxFeatureEnumSet(camera:" + Id(i) + ", \"" + row.unwritten), 0u);
        }
    }
}

TEST_F(SetupTest, FailedExposureThenFailedWidthSilencesTheWidthButEveryWriteIsMade) {
    HandOut({TriggerCamera()});
    const std::string id = Id(0);
    // The flags 0 and 1 choose HARDWARE SEMI-AUTO. Both refused writes are of the kind that fails
    // the call.
    EXPECT_EQ(Setup(0, Request(0, 1), {{"KvxFeatureFloatSet", "ExposureTime"}, {"KvxFeatureIntSet", "Width"}}), 1u);
    const std::string exposureText =
        "SetupCommonParams: ERROR. KvxFeatureFloatSet ExposureTime failed. ChannelID=0. Reason=KvxErrorOther (-13)";
    // The text of the first fatal failure is kept; the refused width neither replaces it nor adds
    // to it.
    EXPECT_EQ(host.errorText.str(), exposureText);
    const std::vector<std::string> log = CallLog();
    EXPECT_EQ(CountContaining(log, "Width=640"), 0u) << "neither written nor logged";
    // With its write refused the width stays 1936, and 16 + 1936 = 1952 does not fit the sensor.
    // This refusal comes from the camera itself, with -11, and not from a fault.
    EXPECT_EQ(CountContaining(log, "OffsetX=16"), 0u) << "the width kept, the sensor refuses the offset, silently";
    // The settings after the refused exposure are still sent: FrameStart off, AcquisitionStart on,
    // and Software replaced by Line0. OffsetY is accepted, since 8 + 480 = 488 lies within 1216.
    ExpectInOrder(sim.Journal(), {"KvxFeatureFloatSet(camera:" + id + ", \"ExposureTime\", 2500)" + Status(kRefusal),
                                  EnumSet(id, "TriggerSelector", "FrameStart"), EnumSet(id, "TriggerMode", "Off"),
                                  EnumSet(id, "TriggerSelector", "AcquisitionStart"), EnumSet(id, "TriggerMode", "On"),
                                  EnumGet(id, "TriggerSource"), EnumSet(id, "TriggerSource", "Line0"),
                                  EnumSet(id, "AcquisitionMode", "Continuous"),
                                  EnumSet(id, "TriggerActivation", "FallingEdge"), IntSet(id, "Width", 640, kRefusal),
                                  IntSet(id, "Height", 480), IntSet(id, "OffsetX", 16, -11), IntSet(id, "OffsetY", 8)});
}

TEST_F(SetupTest, CameraThatCannotBeOpenedEndsTheCallAtOnce) {
    HandOut({TriggerCamera()});
    // The camera was closed again when the channel was handed out, so this call has to open it,
    // and the fault hits that opening.
    EXPECT_EQ(Setup(0, Request(0, 0), {{"KvxCameraOpen", nullptr}}), 1u);
    const std::string text =
        "SetupCommonParams: ERROR. Error while opening camera. channelID=0. Reason=KvxErrorOther (-13)";
    EXPECT_EQ(host.errorText.str(), text);
    EXPECT_NE(FindLine(CallLog(), text), -1);
    // The refused opening is the whole journal. Unlike the failures above, this one stops the
    // setup before exposure, triggers and region are touched.
    EXPECT_EQ(sim.Journal(), std::vector<std::string>{"KvxCameraOpen(\"" + Id(0) + "\", 1)" + Status(kRefusal)});

    // Setup removed the fault after the first call, and the channel remembers nothing of the
    // failed opening that would keep it from trying again.
    EXPECT_EQ(Setup(0, Request(0, 0)), 0u) << "the next call opens it";
    EXPECT_EQ(sim.Journal().front(), "KvxCameraOpen(\"" + Id(0) + "\", 1)" + Status(0));
}

}  // namespace
