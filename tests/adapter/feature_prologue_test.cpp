// What the seven feature callbacks check before their own steps: the bindings and the table,
// the channel (each with its own wording), and the host's pointers.
#include <functional>

#include "tests/adapter/feature_fixture.h"

using harness::CountContaining;
using harness::FindLine;
using harness::HostText;

namespace {

// Pairs one callback with the exact sentence it uses for a bad channel. The label is also the
// prefix of the callback's other refusals, so it must match the name the callback prints.
struct PrologueRow {
    const char* label;
    // "%lld" and "%d" as the callback words its invalid channel, with the channel and the count.
    const char* invalidChannel;
    // The caller picks the channel and the error buffer; the remaining arguments are fixed inside
    // the lambda.
    std::function<uint32_t(char* errorText, int64_t channel)> call;
};

class FeaturePrologueTest : public FeatureTest {
protected:
    // The sentences are compared whole, so "Cameras" against "cameras" and the closing full stop
    // on some of them are part of the expectation and must not be evened out. The lambdas hold
    // `this` and read `descriptor` when they run, so the rows are valid only while the fixture
    // lives, and they also work after the channel has been released.
    std::vector<PrologueRow> Rows() {
        return {
            {"ReadValue", "ReadValue: ERROR. Invalid channelID=%lld. Available Cameras=%d",
             [this](char* e, int64_t c) { return descriptor->ReadValue(e, c, "Width", value.get()); }},
            {"WriteValue", "WriteValue: ERROR. Invalid channelID=%lld. Available cameras=%d",
             [this](char* e, int64_t c) { return descriptor->WriteValue(e, c, "Width", "8"); }},
            {"ExecuteCommand", "ExecuteCommand: ERROR. Invalid channelID=%lld. Available cameras=%d",
             [this](char* e, int64_t c) { return descriptor->ExecuteCommand(e, c, "AcquisitionStart"); }},
            {"GetFeatureName", "GetFeatureName: ERROR. Invalid channelID=%lld. Available Cameras=%d.",
             [this](char* e, int64_t c) { return descriptor->GetFeatureName(e, c, 0, value.get()); }},
            {"GetFeatureType", "GetFeatureType: ERROR. Invalid channelID=%lld. Available cameras=%d",
             [this](char* e, int64_t c) { return descriptor->GetFeatureType(e, c, "Width", &type); }},
            {"GetValidEnum", "GetValidEnum: ERROR. Invalid channelID=%lld. Available cameras=%d.",
             [this](char* e, int64_t c) { return descriptor->GetValidEnum(e, c, "Mode5", 0, value.get()); }},
            {"GetFeatureAttr", "GetFeatureAttr: ERROR. Invalid channelID=%lld. Available cameras=%d.",
             [this](char* e, int64_t c) { return descriptor->GetFeatureAttr(e, c, "Width", 1, value.get()); }},
        };
    }
    // Shared by the rows that need an output buffer, so one check after the loop shows that no
    // refused call wrote to it.
    HostText value;
    uint32_t type = 0;
};

// Takes long long because the rows use %lld; an int64_t channel converts on the way in. A message
// of 256 characters or more would be cut off and fail the comparison.
std::string Format(const char* format, long long channel, int count) {
    char text[256];
    std::snprintf(text, sizeof text, format, channel, count);
    return text;
}

TEST_F(FeaturePrologueTest, ChannelsOutsideTheTableAreRefusedInEachCallbacksWords) {
    for (const PrologueRow& row : Rows()) {
        // With one camera the valid channel is 0. 1 is the first index past the end, -1 tests the
        // lower bound, and 1 << 40 has 32 zero low bits, so a callback that narrowed the channel
        // to 32 bits would take it for channel 0.
        for (int64_t channel : {int64_t{1}, int64_t{-1}, int64_t{1} << 40}) {
            // Clears the previous refusal, so the text compared below must come from this call.
            host.errorText.Reset();
            EXPECT_EQ(row.call(host.errorText.get(), channel), 1u) << row.label << channel;
            const std::string text = Format(row.invalidChannel, channel, 1);
            EXPECT_EQ(host.errorText.str(), text);
            EXPECT_NE(FindLine(Log(), text), -1) << "logged as well";
        }
    }
    EXPECT_TRUE(value.Untouched());
    EXPECT_TRUE(sim.Journal().empty()) << "a refused channel never reaches the SDK";
    // Only the three value callbacks log their entry, and they do it before any check.
    EXPECT_NE(FindLine(Log(), "ReadValue: channelID=-1, addr='Width'"), -1);
    // 1099511627776 is 1 << 40 printed in full: the entry line keeps all 64 bits.
    EXPECT_NE(FindLine(Log(), "WriteValue: channelID=1099511627776, addr='Width', val='8'"), -1);
    EXPECT_NE(FindLine(Log(), "ExecuteCommand: channelID=1, feature='AcquisitionStart'"), -1);
    // GetFeatureName, GetFeatureType and GetFeatureAttr, refused for three channels each, make 9
    // lines. GetValidEnum doesn't contain the searched text and isn't counted.
    EXPECT_EQ(CountContaining(Log(), "GetFeature"), 9u) << "the introspection callbacks log their refusals only";
}

TEST_F(FeaturePrologueTest, WithoutTheAdapterStartedEveryCallbackRefusesItsClassPointer) {
    // An assertion rather than an expectation: if the release failed, the adapter would still be
    // running and the rows below would test something else.
    ASSERT_EQ(host.Release(descriptor, 0), 0u);  // the last channel: the adapter shuts down
    for (const PrologueRow& row : Rows()) {
        host.errorText.Reset();
        // Channel 0 was valid until the release, so the refusal can't be blamed on the channel
        // number.
        EXPECT_EQ(row.call(host.errorText.get(), 0), 1u) << row.label;
        EXPECT_EQ(host.errorText.str(), std::string(row.label) + ": ERROR. Invalid class pointer.");
    }
}

// The expected text also serves as the failure label, since several rows call the same callback.
struct NullRow {
    const char* text;
    std::function<uint32_t(char* errorText)> call;
};

// Each row passes one null and otherwise usable arguments on the valid channel 0, so the message
// must name that one pointer. The camera has not been opened beforehand, which lets the empty
// journal at the end prove that the null checks come before the opening.
TEST_F(FeaturePrologueTest, NullHostPointersAreRefusedBeforeAnythingElse) {
    char buffer[kHostTextSize];
    uint32_t code = 0;
    // The lambdas refer to the locals `buffer` and `code`, so the rows can't be moved out of this
    // function. Neither local is initialised: they supply non-null addresses, and the test doesn't
    // read them.
    const NullRow rows[] = {
        {"ReadValue: ERROR. Invalid feature name pointer.",
         [&](char* e) { return descriptor->ReadValue(e, 0, nullptr, buffer); }},
        {"ReadValue: ERROR. Invalid value pointer.",
         [&](char* e) { return descriptor->ReadValue(e, 0, "Width", nullptr); }},
        {"WriteValue: ERROR. Invalid feature name pointer.",
         [&](char* e) { return descriptor->WriteValue(e, 0, nullptr, "8"); }},
        {"WriteValue: ERROR. Invalid value pointer.",
         [&](char* e) { return descriptor->WriteValue(e, 0, "Width", nullptr); }},
        {"ExecuteCommand: ERROR. Invalid feature name pointer.",
         [&](char* e) { return descriptor->ExecuteCommand(e, 0, nullptr); }},
        {"GetFeatureName: ERROR. Invalid featureName pointer.",
         [&](char* e) { return descriptor->GetFeatureName(e, 0, 0, nullptr); }},
        {"GetFeatureType: ERROR. Invalid feature name pointer.",
         [&](char* e) { return descriptor->GetFeatureType(e, 0, nullptr, &code); }},
        {"GetFeatureType: ERROR. Invalid type pointer.",
         [&](char* e) { return descriptor->GetFeatureType(e, 0, "Width", nullptr); }},
        {"GetValidEnum: ERROR. Invalid feature name pointer.",
         [&](char* e) { return descriptor->GetValidEnum(e, 0, nullptr, 0, buffer); }},
        {"GetValidEnum: ERROR. Invalid entry pointer.",
         [&](char* e) { return descriptor->GetValidEnum(e, 0, "Mode5", 0, nullptr); }},
        {"GetFeatureAttr: ERROR. Invalid feature name pointer.",
         [&](char* e) { return descriptor->GetFeatureAttr(e, 0, nullptr, 1, buffer); }},
        {"GetFeatureAttr: ERROR. Invalid answer pointer.",
         [&](char* e) { return descriptor->GetFeatureAttr(e, 0, "Width", 1, nullptr); }},
    };
    for (const NullRow& row : rows) {
        host.errorText.Reset();
        EXPECT_EQ(row.call(host.errorText.get()), 1u) << row.text;
        EXPECT_EQ(host.errorText.str(), row.text);
    }
    // The entry line is written before the null check, so a null name or value has to be printable
    // there; it shows as (null).
    EXPECT_NE(FindLine(Log(), "ReadValue: channelID=0, addr='(null)'"), -1);
    EXPECT_NE(FindLine(Log(), "WriteValue: channelID=0, addr='Width', val='(null)'"), -1);
    EXPECT_TRUE(sim.Journal().empty()) << "not even the camera is opened";
}

}  // namespace
