// The checks every host callback makes before its own steps: host pointers, bindings and
// camera table, channel. One row per callback slot; a callback that arrives brings its row's
// texts with it.
#include <cstdio>

#include "host/common_params.h"
#include "host/image_attributes.h"
#include "tests/adapter/adapter_fixture.h"

using harness::ConfigJson;
using harness::FindLine;
using harness::HostDescriptor;
using harness::SimCamera;

namespace {

// Host records the callbacks only pass on or whose layout arrives with their operation.
alignas(8) unsigned char g_hostRecord[256];
template <typename T>
T* Record() {
    return reinterpret_cast<T*>(g_hostRecord);
}
template <typename T>
T* NullIf(bool null, T* pointer) {
    return null ? nullptr : pointer;
}

struct PrologueRow {
    const char* label;
    // Calls the slot; the pointer argument number `nullArgument` is null (-1: none is). A refusal
    // that writes the image status word answers 99 when the word is not what the refusal writes.
    uint32_t (*call)(VideoChannelDescriptor& slots, char* errorText, int64_t channelID, int nullArgument);
    std::vector<const char*> pointers;  // <what> of "Invalid <what> pointer.", per pointer argument
    const char* classPointer;           // while the adapter is shut down; "%s" with the label; null: silent
    const char* invalidChannel;         // "%s ... %lld ... %d" with label, channel, number of cameras; null: silent
    uint32_t refused;                   // the result of both refusals
};

const char* const kInvalidChannel = "%s: ERROR. Invalid channelID=%lld. Available cameras=%d";
const char* const kClassPointer = "%s: ERROR. Invalid class pointer.";

const std::vector<PrologueRow>& Rows() {
    // clang-format off
    static const std::vector<PrologueRow> rows = {
        {"SetupCommonParams",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int n) {
             CommonParams params{};
             return d.SetupCommonParams(t, c, NullIf(n == 0, &params));
         },
         {"params"}, "%s: ERROR. INVALID class pointer.", kInvalidChannel, 1},
        {"ReleaseVideoChannel",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int) { return d.ReleaseVideoChannel(t, c); }, {},
         "%s: WARNING: Invalid class pointer.", kInvalidChannel, 1},

        // The frame path. The image status query never writes a text: its refusal is the status word.
        {"StartAcquisition", [](VideoChannelDescriptor& d, char* t, int64_t c, int) { return d.StartAcquisition(t, c); },
         {}, kClassPointer, "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.", 1},
        {"StopAcquisition", [](VideoChannelDescriptor& d, char* t, int64_t c, int) { return d.StopAcquisition(t, c); },
         {}, kClassPointer, "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.", 1},
        {"GetImageStatus",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int n) {
             uint32_t status = 0;
             const uint32_t result = d.GetImageStatus(t, c, NullIf(n == 0, &status));
             return n == -1 && status != kImageStatusNoChannel ? 99u : result;
         },
         {"imageStatus"}, nullptr, nullptr, 0},
        {"GetImageAttributes",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int n) {
             uint32_t status = 77;
             const uint32_t result =
                 d.GetImageAttributes(t, c, NullIf(n == 0, Record<ImageAttributes>()), NullIf(n == 1, &status));
             return n == -1 && status != 77 ? 99u : result;
         },
         {"attributes", "imageStatus"}, kClassPointer, kInvalidChannel, 1},
        {"GetImage",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int n) {
             uint32_t status = 0;
             const uint32_t result = d.GetImage(t, c, g_hostRecord, NullIf(n == 0, &status));
             return n == -1 && status != kImageStatusFailed ? 99u : result;
         },
         {"imageStatus"}, kClassPointer, kInvalidChannel, 1},

        // Feature access, each wording its invalid channel its own way.
        {"ExecuteCommand",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int n) {
             return d.ExecuteCommand(t, c, NullIf(n == 0, "AcquisitionStart"));
         },
         {"feature name"}, kClassPointer, kInvalidChannel, 1},
        {"ReadValue",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int n) {
             return d.ReadValue(t, c, NullIf(n == 0, "Width"), NullIf(n == 1, Record<char>()));
         },
         {"feature name", "value"}, kClassPointer, "%s: ERROR. Invalid channelID=%lld. Available Cameras=%d", 1},
        {"WriteValue",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int n) {
             return d.WriteValue(t, c, NullIf(n == 0, "Width"), NullIf(n == 1, "640"));
         },
         {"feature name", "value"}, kClassPointer, kInvalidChannel, 1},
        {"GetFeatureName",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int n) {
             return d.GetFeatureName(t, c, 0, NullIf(n == 0, Record<char>()));
         },
         {"featureName"}, kClassPointer, "%s: ERROR. Invalid channelID=%lld. Available Cameras=%d.", 1},
        {"GetFeatureType",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int n) {
             return d.GetFeatureType(t, c, NullIf(n == 0, "Width"), NullIf(n == 1, Record<uint32_t>()));
         },
         {"feature name", "type"}, kClassPointer, kInvalidChannel, 1},
        {"GetValidEnum",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int n) {
             return d.GetValidEnum(t, c, NullIf(n == 0, "PixelFormat"), 0, NullIf(n == 1, Record<char>()));
         },
         {"feature name", "entry"}, kClassPointer, "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.", 1},
        {"GetFeatureAttr",
         [](VideoChannelDescriptor& d, char* t, int64_t c, int n) {
             return d.GetFeatureAttr(t, c, NullIf(n == 0, "Width"), 0, NullIf(n == 1, Record<char>()));
         },
         {"feature name", "answer"}, kClassPointer, "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.", 1},
    };
    // clang-format on
    return rows;
}

// The text a refusal leaves; a silent one leaves the buffer untouched.
std::string Formatted(const char* format, const char* label, long long channel = 0, int cameras = 0) {
    if (!format) return "<untouched>";
    char text[kHostTextSize];
    std::snprintf(text, sizeof text, format, label, channel, cameras);
    return text;
}

class PrologueTest : public AdapterTest {
protected:
    // Two cameras handed out; the descriptor carries every slot.
    void SetUp() override {
        sim.LoadConfiguration(ConfigJson({SimCamera(), SecondCamera()}));
        ASSERT_EQ(host.GetVideoChannel(0, slots), 0);
        ASSERT_EQ(host.GetVideoChannel(1, second), 0);
        sim.ClearJournal();
    }
    uint32_t Call(const PrologueRow& row, int64_t channel, int nullArgument = -1) {
        text.Reset();
        return row.call(*slots.get(), text.get(), channel, nullArgument);
    }

    HostDescriptor slots, second;
    harness::ErrorText text;
};

TEST_F(PrologueTest, ChannelsOutsideTheTableAreRefusedWithTheirOwnText) {
    EXPECT_EQ(Rows().size(), 14u) << "every slot of the descriptor has its row";
    for (const PrologueRow& row : Rows()) {
        SCOPED_TRACE(row.label);
        for (int64_t channel : {int64_t{-1}, int64_t{2}, int64_t{1} << 32}) {
            const std::string expected = Formatted(row.invalidChannel, row.label, channel, 2);
            EXPECT_EQ(Call(row, channel), row.refused) << channel;
            EXPECT_EQ(text.str(), expected);
            if (row.invalidChannel) {
                EXPECT_NE(FindLine(Log(), expected), -1);
            }
        }
        // Without a buffer of the host's the text still reaches the log.
        EXPECT_EQ(row.call(*slots.get(), nullptr, -7, -1), row.refused);
        if (row.invalidChannel) {
            EXPECT_NE(FindLine(Log(), Formatted(row.invalidChannel, row.label, -7, 2)), -1);
        }
    }
    EXPECT_TRUE(sim.Journal().empty()) << "no camera is touched";
}

TEST_F(PrologueTest, NullHostPointersAreRefusedBeforeAnythingIsRead) {
    for (const PrologueRow& row : Rows()) {
        SCOPED_TRACE(row.label);
        for (int argument = 0; argument < static_cast<int>(row.pointers.size()); ++argument) {
            const std::string expected =
                std::string(row.label) + ": ERROR. Invalid " + row.pointers[argument] + " pointer.";
            EXPECT_EQ(Call(row, 0, argument), 1u) << row.pointers[argument];
            EXPECT_EQ(text.str(), expected);
            EXPECT_EQ(row.call(*slots.get(), nullptr, 0, argument), 1u);
            EXPECT_EQ(harness::CountContaining(Log(), expected), 2u) << "logged with and without a buffer";
        }
    }
    EXPECT_TRUE(sim.Journal().empty()) << "no camera is opened or touched";
}

TEST_F(PrologueTest, AdapterThatIsShutDownIsRefusedWithEachCallbacksText) {
    ASSERT_EQ(host.Release(slots, 0), 0u) << "no camera open: the adapter shuts down";
    for (const PrologueRow& row : Rows()) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Call(row, 0), row.refused);
        EXPECT_EQ(text.str(), Formatted(row.classPointer, row.label));
        if (!row.pointers.empty()) {
            EXPECT_EQ(Call(row, 0, 0), 1u);
            EXPECT_EQ(text.str(), std::string(row.label) + ": ERROR. Invalid " + row.pointers[0] + " pointer.")
                << "a null pointer is refused first";
        }
    }
}

}  // namespace
