// Reading, writing and running features by name: the text rules of every data type, range
// clamping, commands and their completion, and the camera opened on demand.
#include <chrono>
#include <functional>

#include "tests/adapter/feature_fixture.h"

using harness::CountContaining;
using harness::ExpectInOrder;
using harness::FindLine;
using harness::HostText;

namespace {

// The camera handle as the simulator's journal prints it; expected journal lines are built with
// it.
const char* const kCamera = "camera:DEV_QG0001";

// Lets the tables leave out the handle: `KvxFeatureIntSet("Gain8", 255) -> 0` becomes
// `KvxFeatureIntSet(camera:DEV_QG0001, "Gain8", 255) -> 0`. The text must contain a parenthesis;
// without one, npos + 1 wraps to 0 and the handle lands in front of the whole text.
std::string Journaled(const std::string& call) {
    // The camera handle first, as every feature call names it.
    const size_t open = call.find('(');
    return call.substr(0, open + 1) + kCamera + ", " + call.substr(open + 1);
}

// A feature and the exact text the host should receive for it.
struct ReadRow {
    const char* feature;
    const char* text;
};

// Covers integer, float, enum, string and bool features. Floats carry six decimals, and bools read
// as "True" or "False" with a capital, the spelling that a write needs in order to set true.
TEST_F(FeatureTest, ReadsRenderEveryTypeAsText) {
    // Opening beforehand keeps the open out of the rows, but its read adds an entry line and an
    // open line to the log, which the counts at the end include.
    OpenByARead();
    const ReadRow rows[] = {
        {"Offset", "18446744073709551615"},  // -1, unsigned
        {"Width", "1936"},
        {"ExposureTime", "5000.000000"},
        {"PixelFormat", "Mono8"},
        {"DeviceUserID", "cam"},
        {"ReverseX", "True"},
        {"ReverseY", "False"},
    };
    for (const ReadRow& row : rows) {
        // A new buffer per row, so text left by the previous feature can't pass for this one's.
        HostText value;
        EXPECT_EQ(Read(row.feature, value), 0u) << row.feature << ": " << host.errorText.str();
        EXPECT_EQ(value.str(), row.text) << row.feature;
        EXPECT_TRUE(host.errorText.Untouched()) << row.feature;
    }
    const std::vector<std::string> log = Log();
    // Seven rows and the opening read give 8 entry lines. The wider search below finds 9, the
    // extra one being the line about the opened camera; a successful read therefore logs no result
    // line.
    EXPECT_EQ(CountContaining(log, "ReadValue: channelID=0, addr='"), 1 + std::size(rows));
    EXPECT_EQ(CountContaining(log, "ReadValue:"), 2 + std::size(rows)) << "the entry lines and one open line only";
}

// The return value is 0 although no text was written, so a host can't tell from the code alone
// that the buffer still holds its old content.
TEST_F(FeatureTest, ReadingACommandLeavesTheBufferAsItWas) {
    OpenByARead();
    HostText value;
    EXPECT_EQ(Read("AcquisitionStart", value), 0u);
    EXPECT_TRUE(value.Untouched());
    EXPECT_TRUE(host.errorText.Untouched());
    // Relies on OpenByARead leaving an empty journal behind, as the open itself would otherwise
    // show up here.
    EXPECT_TRUE(sim.Journal().empty()) << "nothing is asked of the camera";
}

// One read that must fail, and the sentence expected both in the host's buffer and in the log.
struct FailedReadRow {
    const char* feature;
    const char* entryPoint;  // faulted with KvxErrorIO; null: no fault
    const char* text;
};

// Each data type is read through its own SDK getter, and the message puts the type in brackets.
// ChunkBlob needs no fault: its type has no getter to call, so the message gives the type number
// in place of a reason.
TEST_F(FeatureTest, FailedReadsNameTheDataType) {
    const FailedReadRow rows[] = {
        {"Width", "KvxFeatureIntGet",
         "ReadValue: ERROR for feature 'Width' [KvxFeatureDataInt]. Reason=KvxErrorIO (-20)."},
        {"ExposureTime", "KvxFeatureFloatGet",
         "ReadValue: ERROR for feature 'ExposureTime' [KvxFeatureDataFloat]. Reason=KvxErrorIO (-20)."},
        {"PixelFormat", "KvxFeatureEnumGet",
         "ReadValue: ERROR for feature 'PixelFormat' [KvxFeatureDataEnum]. Reason=KvxErrorIO (-20)."},
        {"DeviceUserID", "KvxFeatureStringGet",
         "ReadValue: ERROR for feature 'DeviceUserID' [KvxFeatureDataString]. Reason=KvxErrorIO (-20)."},
        {"ReverseX", "KvxFeatureBoolGet",
         "ReadValue: ERROR for feature 'ReverseX' [KvxFeatureDataBool]. Reason=KvxErrorIO (-20)."},
        {"ChunkBlob", nullptr, "ReadValue: ERROR for feature 'ChunkBlob'. Unknown feature type=7."},
    };
    OpenByARead();
    for (const FailedReadRow& row : rows) {
        // The fault is limited to one call on this feature, so it is used up by the read below and
        // can't leak into a later row.
        if (row.entryPoint) sim.InjectFault(row.entryPoint, row.feature, KvxErrorIO, 1);
        HostText value;
        EXPECT_EQ(Read(row.feature, value), 1u) << row.feature;
        EXPECT_EQ(host.errorText.str(), row.text);
        EXPECT_NE(FindLine(Log(), row.text), -1) << "logged as well";
    }
}

// Wrong case, a space on either side, a shortened name and the empty name must all miss. Anything
// that trims, folds case or matches prefixes in the lookup breaks this test.
TEST_F(FeatureTest, NamesAreFoundByTheirExactBytesOnly) {
    OpenByARead();
    for (const char* name : {"width", "WIDTH", "Width ", " Width", "Widt", ""}) {
        HostText value;
        EXPECT_EQ(Read(name, value), 1u) << name;
        EXPECT_EQ(host.errorText.str(),
                  std::string("ReadValue: ERROR. Feature '") + name + "' not found for channelID=0.");
        EXPECT_TRUE(value.Untouched());
        // The same name goes through all three value callbacks, as each words the refusal with its
        // own prefix.
        EXPECT_EQ(Write(name, "8"), 1u) << name;
        EXPECT_EQ(host.errorText.str(),
                  std::string("WriteValue: ERROR. Feature '") + name + "' not found for channelID=0.");
        EXPECT_EQ(Execute(name), 1u) << name;
        EXPECT_EQ(host.errorText.str(),
                  std::string("ExecuteCommand: ERROR. Feature '") + name + "' not found for channelID=0.");
    }
    EXPECT_TRUE(sim.Journal().empty()) << "an unknown name never reaches the camera";
}

// Keeps what the camera receives apart from what the log says, because the two can differ for the
// same write.
struct WriteRow {
    const char* feature;
    const char* val;
    const char* journal;  // the write the camera sees, without its handle
    const char* logged;
};

// Numeric text is parsed as far as it goes and then clamped to the feature's range: "12abc" gives
// 12, "300" for Gain8 gives 255, and "abc" gives 0, which Black raises to its minimum of 10. The
// host gets success and no hint that the value was changed.
TEST_F(FeatureTest, WritesParseTheTextClampSilentlyAndLog) {
    // Bool rows show that only the exact text "True" sets 1; "true" and "1" are accepted but write
    // 0, while the log repeats the text as given. "5000000000" is logged as 705032704, which is
    // 5000000000 - 4294967296. The log wordings differ by type, down to the leading space of the
    // enum line, and are expected as they stand.
    const WriteRow rows[] = {
        {"Gain8", "300", "KvxFeatureIntSet(\"Gain8\", 255) -> 0", "WriteValue: 'Gain8' set to '255'"},
        {"Black", "abc", "KvxFeatureIntSet(\"Black\", 10) -> 0", "WriteValue: 'Black' set to '10'"},
        {"Signed", "-5", "KvxFeatureIntSet(\"Signed\", -5) -> 0", "WriteValue: 'Signed' set to '-5'"},
        {"Signed", "12abc", "KvxFeatureIntSet(\"Signed\", 12) -> 0", "WriteValue: 'Signed' set to '12'"},
        {"Signed", " \t+7", "KvxFeatureIntSet(\"Signed\", 7) -> 0", "WriteValue: 'Signed' set to '7'"},
        {"Signed", "-101", "KvxFeatureIntSet(\"Signed\", -100) -> 0", "WriteValue: 'Signed' set to '-100'"},
        // Above the 64-bit range: the largest value, that is -1, clamped to the minimum.
        {"Gain8", "99999999999999999999", "KvxFeatureIntSet(\"Gain8\", 0) -> 0", "WriteValue: 'Gain8' set to '0'"},
        // The success line shows 32 bits only.
        {"Big", "5000000000", "KvxFeatureIntSet(\"Big\", 5000000000) -> 0", "WriteValue: 'Big' set to '705032704'"},
        {"ExposureTime", "1234.5", "KvxFeatureFloatSet(\"ExposureTime\", 1234.5) -> 0",
         "WriteValue: KvxFeatureDataFloat: 'ExposureTime' set to '1234.500000'"},
        {"ExposureTime", "abc", "KvxFeatureFloatSet(\"ExposureTime\", 32) -> 0",
         "WriteValue: KvxFeatureDataFloat: 'ExposureTime' set to '32.000000'"},
        {"ExposureTime", "2e7", "KvxFeatureFloatSet(\"ExposureTime\", 1e+06) -> 0",
         "WriteValue: KvxFeatureDataFloat: 'ExposureTime' set to '1000000.000000'"},
        {"ExposureTime", "nan", "KvxFeatureFloatSet(\"ExposureTime\", 32) -> 0",
         "WriteValue: KvxFeatureDataFloat: 'ExposureTime' set to '32.000000'"},
        {"PixelFormat", "Mono12", "KvxFeatureEnumSet(\"PixelFormat\", \"Mono12\") -> 0",
         " WriteValue: KvxFeatureDataEnum: 'PixelFormat' set to 'Mono12'"},
        {"DeviceUserID", "left", "KvxFeatureStringSet(\"DeviceUserID\", \"left\") -> 0",
         "WriteValue(): KvxFeatureDataString 'DeviceUserID' set to 'left'"},
        {"ReverseY", "True", "KvxFeatureBoolSet(\"ReverseY\", 1) -> 0",
         "WriteValue(): KvxFeatureDataBool 'ReverseY' set to 'True'"},
        {"ReverseX", "true", "KvxFeatureBoolSet(\"ReverseX\", 0) -> 0",
         "WriteValue(): KvxFeatureDataBool 'ReverseX' set to 'true'"},
        {"ReverseX", "1", "KvxFeatureBoolSet(\"ReverseX\", 0) -> 0",
         "WriteValue(): KvxFeatureDataBool 'ReverseX' set to '1'"},
    };
    OpenByARead();
    for (const WriteRow& row : rows) {
        // Cleared per row so that the last journal entry belongs to this write.
        sim.ClearJournal();
        EXPECT_EQ(Write(row.feature, row.val), 0u) << row.feature << " " << row.val << ": " << host.errorText.str();
        EXPECT_TRUE(host.errorText.Untouched()) << row.val;
        const std::vector<std::string> journal = sim.Journal();
        // Looks at the last entry alone, since a numeric write queries the range before it sets
        // the value. The test for an empty journal avoids calling back() on an empty vector, which
        // would be undefined behaviour.
        EXPECT_EQ(journal.empty() ? "" : journal.back(), Journaled(row.journal)) << row.val;
        EXPECT_NE(FindLine(Log(), row.logged), -1) << row.logged;
    }
    EXPECT_EQ(CountContaining(Log(), "WARNING"), 0u) << "clamping is silent";
}

// A write that must fail, with the entry point that is made to fail and the full message.
struct FailedWriteRow {
    const char* feature;
    const char* val;
    const char* entryPoint;  // faulted with KvxErrorIO; null: the camera refuses by itself
    const char* text;
};

// The message gives the value after parsing and clamping: "300" appears as 255 and "2e7" as
// 1000000.000000. A failed range query reports no value, because nothing was sent yet. Integers
// print as unsigned 64-bit here, so -5 becomes 2^64 - 5 = 18446744073709551611, and the bool
// "True" appears as '1'.
TEST_F(FeatureTest, FailedWritesAreReportedWithTheValueSent) {
    const FailedWriteRow rows[] = {
        {"Gain8", "300", "KvxFeatureIntRangeQuery",
         "WriteValue: ERROR. KvxFeatureIntRangeQuery for feature 'Gain8' failed. Reason=KvxErrorIO (-20)."},
        {"Gain8", "300", "KvxFeatureIntSet",
         "WriteValue: ERROR. KvxFeatureIntSet for feature 'Gain8' failed. Value=255. Reason=KvxErrorIO (-20)."},
        {"Signed", "-5", "KvxFeatureIntSet",
         "WriteValue: ERROR. KvxFeatureIntSet for feature 'Signed' failed. Value=18446744073709551611. "
         "Reason=KvxErrorIO (-20)."},
        {"ExposureTime", "1", "KvxFeatureFloatRangeQuery",
         "WriteValue: ERROR. KvxFeatureFloatRangeQuery for feature 'ExposureTime' failed. Reason=KvxErrorIO (-20)."},
        {"ExposureTime", "2e7", "KvxFeatureFloatSet",
         "WriteValue: ERROR. KvxFeatureFloatSet for feature 'ExposureTime' failed. Value=1000000.000000. "
         "Reason=KvxErrorIO (-20)."},
        // Entries are not checked against the list: the camera refuses this one itself.
        {"PixelFormat", "Mono99", nullptr,
         "WriteValue: ERROR. KvxFeatureEnumSet for feature 'PixelFormat' failed. Value='Mono99'. "
         "Reason=KvxErrorInvalidValue (-11)."},
        {"DeviceUserID", "right", "KvxFeatureStringSet",
         "WriteValue: ERROR. KvxFeatureStringSet for feature 'DeviceUserID' failed. Value='right'. "
         "Reason=KvxErrorIO (-20)."},
        {"ReverseX", "True", "KvxFeatureBoolSet",
         "WriteValue: ERROR. KvxFeatureDataBool for feature 'ReverseX' failed. Value='1'. Reason=KvxErrorIO (-20)."},
    };
    OpenByARead();
    for (const FailedWriteRow& row : rows) {
        // One failure per row: the two Gain8 rows differ only in which step fails, so a fault left
        // over from the first would hide the second.
        if (row.entryPoint) sim.InjectFault(row.entryPoint, row.feature, KvxErrorIO, 1);
        EXPECT_EQ(Write(row.feature, row.val), 1u) << row.text;
        EXPECT_EQ(host.errorText.str(), row.text);
        EXPECT_NE(FindLine(Log(), row.text), -1) << "logged as well";
    }
    // Proves that the unknown entry went out to the camera once, and that the refusal is the
    // camera's answer rather than a check in the adapter.
    EXPECT_EQ(CountContaining(sim.Journal(), "KvxFeatureEnumSet(camera:DEV_QG0001, \"PixelFormat\", \"Mono99\")"), 1u);
}

// These two return 1 but leave the host's error text alone, so the log is the one place that tells
// why. The spelling "unhandeled" is part of the logged text and has to match.
TEST_F(FeatureTest, WritingACommandOrAnUnknownTypeIsRefusedWithAWarningOnly) {
    OpenByARead();
    const std::pair<const char*, const char*> rows[] = {
        {"AcquisitionStart", "WriteValue: WARNING. KvxFeatureDataCommand called (unhandeled)."},
        {"ChunkBlob", "WriteValue: WARNING. Unknown featureDataType (unhandeled)."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Write(row.first, "1"), 1u) << row.first;
        EXPECT_TRUE(host.errorText.Untouched()) << row.first;
        EXPECT_NE(FindLine(Log(), row.second), -1) << row.second;
    }
    // Both are turned away on their data type, before any SDK call.
    EXPECT_TRUE(sim.Journal().empty());
}

// Comparing the whole journal rules out a second completion query: one run, one query, and the
// command is finished.
TEST_F(FeatureTest, CommandDoneAtOnceIsAskedOnce) {
    OpenByARead();
    EXPECT_EQ(Execute("AcquisitionStart"), 0u);
    EXPECT_TRUE(host.errorText.Untouched());
    ExpectInOrder(Log(), {"ExecuteCommand: channelID=0, feature='AcquisitionStart'",
                          "ExecuteCommand: SUCCESS. ChannelID=0. Feature='AcquisitionStart' executed."});
    EXPECT_EQ(sim.Journal(),
              (std::vector<std::string>{"KvxFeatureCommandRun(camera:DEV_QG0001, \"AcquisitionStart\") -> 0",
                                        "KvxFeatureCommandIsDone(camera:DEV_QG0001, \"AcquisitionStart\") -> 0"}));
}

// Running out of time is not an error for the host: the return value is 0 and the error text stays
// untouched, so just the log line tells a timeout from a completed command.
TEST_F(FeatureTest, CommandThatNeverCompletesEndsAfterASecondAsSuccess) {
    OpenByARead();
    // The steady clock can't be set back or forward while the test runs, so the elapsed time is
    // reliable.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Execute("Stuck"), 0u);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(host.errorText.Untouched());
    EXPECT_GE(elapsed, std::chrono::milliseconds(1000)) << "the limit is a second";
    EXPECT_NE(FindLine(Log(), "ExecuteCommand: ERROR. Timeout exceeded. ChannelID=0. Feature='Stuck'."), -1);
    // One query per 50 ms pause: at most 22 in a little over a second.
    const size_t queries = CountContaining(sim.Journal(), "KvxFeatureCommandIsDone(camera:DEV_QG0001, \"Stuck\") -> 0");
    // The lower bound is loose on purpose of stability: pauses may last longer than 50 ms on a
    // busy machine, which reduces the number of queries, and two are enough to show that polling
    // repeats.
    EXPECT_GE(queries, 2u);
    EXPECT_LE(queries, 22u);
}

// Two ways out of the polling loop other than the timeout. "Slow" needs at least two queries
// before it is done; "Stuck" would run into the limit, but its first query fails and ends the
// wait.
TEST_F(FeatureTest, CommandPollingEndsWhenTheCommandIsDoneOrTheQueryFails) {
    OpenByARead();
    EXPECT_EQ(Execute("Slow"), 0u);
    EXPECT_GE(CountContaining(sim.Journal(), "KvxFeatureCommandIsDone(camera:DEV_QG0001, \"Slow\") -> 0"), 2u);

    // Drops the queries made for "Slow", so the count of one below belongs to "Stuck" alone.
    sim.ClearJournal();
    sim.InjectFault("KvxFeatureCommandIsDone", "Stuck", KvxErrorIO, -1);
    EXPECT_EQ(Execute("Stuck"), 0u) << "a failing completion query still counts as success";
    EXPECT_TRUE(host.errorText.Untouched());
    EXPECT_EQ(sim.Journal().back(), "KvxFeatureCommandIsDone(camera:DEV_QG0001, \"Stuck\") -> -20");
    EXPECT_EQ(CountContaining(sim.Journal(), "KvxFeatureCommandIsDone"), 1u);
    // Together with the single query this shows that the failure ended the wait at once, not the
    // one-second limit.
    EXPECT_EQ(CountContaining(Log(), "Timeout exceeded"), 0u);
}

// A run that fails returns 1 with the reason, unlike a failed completion query, which counts as
// success. Width gets no fault: the camera itself answers KvxErrorWrongType.
TEST_F(FeatureTest, FailedCommandRunsAreReported) {
    OpenByARead();
    sim.InjectFault("KvxFeatureCommandRun", "AcquisitionStart", KvxErrorIO, 1);
    // The type is not checked before the run: a non-command is refused by the camera.
    const std::pair<const char*, const char*> rows[] = {
        {"AcquisitionStart",
         "ExecuteCommand: ERROR while executing command. ChannelID=0. Feature='AcquisitionStart'. Reason=KvxErrorIO "
         "(-20)"},
        {"Width",
         "ExecuteCommand: ERROR while executing command. ChannelID=0. Feature='Width'. "
         "Reason=KvxErrorWrongType (-10)"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Execute(row.first), 1u) << row.first;
        EXPECT_EQ(host.errorText.str(), row.second);
        EXPECT_NE(FindLine(Log(), row.second), -1);
    }
    // Polling must not start after a failed run, as there is no started command to wait for.
    EXPECT_EQ(CountContaining(sim.Journal(), "KvxFeatureCommandIsDone"), 0u);
}

// Wraps one value callback with fixed arguments so that it can be repeated unchanged.
struct OpeningRow {
    const char* label;
    std::function<uint32_t()> call;
};

// Three identical calls per callback: the first meets a failing open, the second opens the camera
// and succeeds, and the third finds it open. A failed open must therefore leave the channel in a
// state where the next call tries again.
TEST_F(FeatureTest, FirstCallOnAClosedCameraOpensItOnceAndLeavesItOpen) {
    const OpeningRow rows[] = {
        {"ReadValue",
         [this] {
             HostText value;
             return Read("Width", value);
         }},
        {"WriteValue", [this] { return Write("Gain8", "7"); }},
        {"ExecuteCommand", [this] { return Execute("AcquisitionStart"); }},
    };
    for (const OpeningRow& row : rows) {
        SCOPED_TRACE(row.label);
        HandOut(FeatureCameraFeatures());  // a fresh start: the camera is closed again
        // Limited to one failure, which leaves the second call free to open the camera.
        sim.InjectFault("KvxCameraOpen", nullptr, KvxErrorIO, 1);
        EXPECT_EQ(row.call(), 1u);
        EXPECT_EQ(host.errorText.str(),
                  std::string(row.label) + ": ERROR. Error while opening camera. channelID=0. Reason=KvxErrorIO (-20)");

        EXPECT_EQ(row.call(), 0u) << host.errorText.str();
        EXPECT_EQ(row.call(), 0u) << host.errorText.str();
        const std::vector<std::string> journal = sim.Journal();
        // The searched text ends in "-> 0", so the failed attempt is left out and the count covers
        // successful opens alone.
        EXPECT_EQ(CountContaining(journal, "KvxCameraOpen(\"DEV_QG0001\", 1) -> 0"), 1u);
        // No callback closes the camera after its work; otherwise the third call would have had to
        // open it again.
        EXPECT_EQ(CountContaining(journal, "KvxCameraClose"), 0u);
        EXPECT_EQ(CountContaining(journal, "GVSPAdjustPacketSize"), 0u) << "no packet size negotiation";
        // The prefix is the callback that happened to open the camera, so the same event is logged
        // under three different names across the rows.
        const std::string opened =
            std::string(row.label) + ": Camera OPENED successfully. channelID 0 (QG-125M [DEV_QG0001])";
        EXPECT_EQ(CountContaining(Log(), opened), 1u);
    }
}

}  // namespace
