// Over-long names, values, entries and descriptions, and texts with '%': every text the feature
// callbacks write ends inside the host's 256-byte buffer, and nothing is written past it.
#include <functional>

#include "tests/adapter/feature_fixture.h"

using harness::FindLine;
using harness::HostText;
using harness::JsonString;

namespace {

// Builds a camera whose names, values, entries and descriptions are too long for the host's
// buffers, or full of percent signs, and drives the feature callbacks with them. The fixture hands
// that camera out and opens it with one read, so the rows work on an open channel. A table then
// pairs a callback call with its return code and the exact contents of the output buffer and
// errorText afterwards. The rows share one camera and run in order, so a row that writes a feature
// changes what later rows would read. A separate test covers a float whose digits alone overflow
// the buffer.
const std::string kName300(300, 'A');                         // sorts first of all names
const std::string kName2000 = "AB" + std::string(1998, 'y');  // and second
const std::string kText300(300, 't');
// The longest text that fits: 255 characters and the terminator fill all 256 bytes, so it must
// come back whole.
const std::string kText255(255, 'e');
// Matches no feature name, and also serves as the over-long value that the write to Percent must
// refuse.
const std::string kUnknown2000(2000, 'z');

std::string LongFeatures() {
    // The pieces form the inside of a JSON array, so every feature but the last ends in a comma.
    // JsonString turns the long texts into JSON strings.
    return harness::StandardFeatures() + ",\n" +                             //
           R"({"name": )" + JsonString(kName300) + R"(, "type": "Int"},)" +  //
           R"({"name": )" + JsonString(kName2000) + R"(, "type": "String", "value": )" + JsonString(kText300) +
           R"(},)" +  //
           R"({"name": "Careless", "type": "String", "unterminated": true, "value": )" + JsonString(kText300) +
           R"(},)" +                                                                              //
           R"({"name": "Exact", "type": "String", "value": )" + JsonString(kText255) + R"(},)" +  //
           R"({"name": "LongEntry", "type": "Enum", "entries": [)" + JsonString(kText300) + R"(]},)" +
           R"({"name": "Huge", "type": "Float", "value": 1e300},)" +  //
           R"({"name": "Described", "type": "Int", "description": )" + JsonString(std::string(2000, 'd')) + R"(},)" +
           R"({"name": "Gain%s%n%d", "type": "Int", "value": 3},)" +  //
           R"({"name": "Percent", "type": "String", "value": "%s%n%x"})";
}

class FeatureBoundsTest : public FeatureTest {
protected:
    // Replaces the base SetUp, so the usual feature camera is not handed out first. The opening
    // read uses Width, which has to come from StandardFeatures because no feature added here has
    // that name.
    void SetUp() override {
        HandOut(LongFeatures());
        OpenByARead();
    }
};

struct BoundRow {
    const char* what;
    // A std::function rather than a plain function pointer, because some rows capture the unknown
    // name.
    std::function<uint32_t(FeatureTest&, HostText& out)> call;
    uint32_t result;
    std::string out;        // what the output buffer holds afterwards; "-": left as it was
    std::string errorText;  // what errorText holds afterwards (cut to 255); "-": left as it was
};

// Leaves room for the terminator: 300 characters become 255, while a shorter text comes back
// unchanged.
std::string Cut(const std::string& text) { return text.substr(0, kHostTextSize - 1); }

TEST_F(FeatureBoundsTest, EveryTextEndsInsideItsBuffer) {
    const std::string unknown = kUnknown2000;
    // Gain%s%n%d is read as 3 before a later row writes to it, so those two rows cannot be
    // swapped. The 300-character string value fails with result 1 but still expects 255 bytes of
    // 0x7f in the buffer, unlike the unknown name, which must leave it as it was.
    const BoundRow rows[] = {
        {"unknown 2000-character name", [&](FeatureTest& t, HostText& o) { return t.Read(unknown.c_str(), o); }, 1, "-",
         Cut("ReadValue: ERROR. Feature '" + unknown)},
        {"300-character string value", [&](FeatureTest& t, HostText& o) { return t.Read(kName2000.c_str(), o); }, 1,
         std::string(kHostTextSize - 1, '\x7f'), Cut("ReadValue: ERROR for feature '" + kName2000)},
        {"string written without a terminator", [](FeatureTest& t, HostText& o) { return t.Read("Careless", o); }, 0,
         Cut(kText300), "-"},
        {"string of exactly 255 characters", [](FeatureTest& t, HostText& o) { return t.Read("Exact", o); }, 0,
         kText255, "-"},
        {"300-character entry read", [](FeatureTest& t, HostText& o) { return t.Read("LongEntry", o); }, 0,
         Cut(kText300), "-"},
        {"300-character entry listed", [](FeatureTest& t, HostText& o) { return t.ValidEnum("LongEntry", 0, o); }, 0,
         Cut(kText300), "-"},
        {"300-character name listed", [](FeatureTest& t, HostText& o) { return t.FeatureName(0, o); }, 0, Cut(kName300),
         "-"},
        {"2000-character name listed", [](FeatureTest& t, HostText& o) { return t.FeatureName(1, o); }, 0,
         Cut(kName2000), "-"},
        {"2000-character description", [](FeatureTest& t, HostText& o) { return t.FeatureAttr("Described", 1, o); }, 0,
         std::string(kHostTextSize - 1, 'd'), "-"},
        {"unknown name for its attribute",
         [&](FeatureTest& t, HostText& o) { return t.FeatureAttr(unknown.c_str(), 1, o); }, 1, "-",
         Cut("GetFeatureAttr: ERROR. channelID=0. Feature '" + unknown)},
        {"unknown name for its type",
         [&](FeatureTest& t, HostText&) {
             // Only there to receive the answer; the row checks the result and errorText, not the
             // type.
             uint32_t type = 0;
             return t.FeatureType(unknown.c_str(), type);
         },
         1, "-", Cut("GetFeatureType: ERROR. channelID=0. Feature '" + unknown)},
        {"unknown command", [&](FeatureTest& t, HostText&) { return t.Execute(unknown.c_str()); }, 1, "-",
         Cut("ExecuteCommand: ERROR. Feature '" + unknown)},
        {"2000-character value refused", [&](FeatureTest& t, HostText&) { return t.Write("Percent", unknown.c_str()); },
         1, "-", Cut("WriteValue: ERROR. KvxFeatureStringSet for feature 'Percent' failed. Value='" + unknown)},
        {"2000 digits into a 300-character name",
         [&](FeatureTest& t, HostText&) { return t.Write(kName300.c_str(), std::string(2000, '9').c_str()); }, 0, "-",
         "-"},
        {"percent signs in a name", [](FeatureTest& t, HostText& o) { return t.Read("Gain%s%n%d", o); }, 0, "3", "-"},
        {"percent signs in a value", [](FeatureTest& t, HostText& o) { return t.Read("Percent", o); }, 0, "%s%n%x",
         "-"},
        {"percent signs written", [](FeatureTest& t, HostText&) { return t.Write("Gain%s%n%d", "%n%s"); }, 0, "-", "-"},
        {"percent signs not found", [](FeatureTest& t, HostText& o) { return t.Read("%s%s%s%n", o); }, 1, "-",
         "ReadValue: ERROR. Feature '%s%s%s%n' not found for channelID=0."},
    };
    for (const BoundRow& row : rows) {
        SCOPED_TRACE(row.what);
        // A new buffer for every row, so text left by one row cannot satisfy the next.
        HostText out;
        EXPECT_EQ(row.call(*this, out), row.result) << host.errorText.str();
        // Checked for every row before the exact comparison, as the contents mean little if the
        // text runs past the buffer.
        EXPECT_TRUE(out.Untouched() || out.TerminatedInside());
        EXPECT_TRUE(host.errorText.Untouched() || host.errorText.TerminatedInside());
        if (row.out == "-")
            EXPECT_TRUE(out.Untouched()) << out.str();
        else
            EXPECT_EQ(out.str(), row.out);
        if (row.errorText == "-")
            EXPECT_TRUE(host.errorText.Untouched()) << host.errorText.str();
        else
            EXPECT_EQ(host.errorText.str(), row.errorText);
    }
    // The value written was '%n%s', which holds no number, and the log shows it stored as 0.
    EXPECT_NE(FindLine(Log(), "WriteValue: 'Gain%s%n%d' set to '0'"), -1) << "a name is never a format";
    EXPECT_NE(FindLine(Log(), "ReadValue: channelID=0, addr='%s%s%s%n'"), -1);
}

TEST_F(FeatureBoundsTest, HugeFloatIsCutAtTheBuffersEnd) {
    HostText value;
    ASSERT_EQ(Read("Huge", value), 0u) << host.errorText.str();
    // Must hold before str() is used below.
    ASSERT_TRUE(value.TerminatedInside());
    const std::string text = value.str();
    EXPECT_EQ(text.size(), kHostTextSize - 1) << "1e300 has 301 digits before the decimals";
    // Only the first 16 digits are compared, because a double is no more exact than that and later
    // digits of 1e300 need not be zero.
    EXPECT_EQ(text.rfind("1000000000000000", 0), 0u) << text;
    // The cut falls after 255 of the 301 digits, so no decimal point can appear.
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
}

}  // namespace
