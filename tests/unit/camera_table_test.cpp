// The camera table's allocation rules and the ordering of a channel's compatible features.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/camera_table.h"
#include "channel/channel_opening.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

TEST(CameraTable, AllocOfZeroGivesNoValidChannel) {
    CAdapterData table;
    table.Alloc(0);
    EXPECT_EQ(table.count, 0u);
    EXPECT_NE(table.entries, nullptr);
    EXPECT_FALSE(table.IsValidChannel(0));
    EXPECT_FALSE(table.IsValidChannel(-1));
    table.Free();
    EXPECT_EQ(table.entries, nullptr);
    table.Free();  // a second Free on an empty table is harmless
    EXPECT_EQ(table.count, 0u);
}

TEST(CameraTable, AllocOnAFilledTableStartsAfresh) {
    CAdapterData table;
    table.Alloc(2);
    table.entries[1].cameraHandle = &table;  // a camera left "open": Free drops the handle only
    table.entries[1].triggerMode = 3;
    table.entries[1].bTriggerModeAvail = true;
    table.entries[1].compatibleFeatures.push_back({0, "Width"});
    table.Alloc(3);
    ASSERT_EQ(table.count, 3u);
    for (uint32_t i = 0; i < table.count; ++i) {
        const ChannelEntry& entry = table.entries[i];
        EXPECT_EQ(entry.cameraHandle, nullptr);
        EXPECT_EQ(entry.triggerMode, 0);
        EXPECT_FALSE(entry.bTriggerModeAvail);
        EXPECT_TRUE(entry.compatibleFeatures.empty());
        EXPECT_TRUE(entry.featureInfos.empty());
    }
    EXPECT_TRUE(table.IsValidChannel(2));
    EXPECT_FALSE(table.IsValidChannel(3));
}

// A channel entry whose feature list holds the given names and type codes.
ChannelEntry EntryWithFeatures(const std::vector<std::pair<std::string, uint32_t>>& features) {
    ChannelEntry entry;
    for (const auto& feature : features) entry.featureInfos.push_back({feature.first, "", feature.second});
    return entry;
}

TEST(CompatibleFeatures, SortedByUnsignedBytesWithUnsupportedTypesLeftOut) {
    ChannelEntry entry = EntryWithFeatures({{"Width", 1},
                                            {"\xC3\x84rger", 2},  // a byte above 0x7F sorts after ASCII
                                            {"Gain", 7},
                                            {"GainAuto", 3},
                                            {"Gai", 4},
                                            {"ExposureTime", 2},
                                            {"ChunkData", 8},
                                            {"Unknown", 0},
                                            {"TriggerSoftware", 6},
                                            {"ReverseX", 5}});
    BuildCompatibleFeatures(entry);
    std::vector<std::string> sorted;
    for (const CompatibleFeature& feature : entry.compatibleFeatures) {
        sorted.push_back(feature.name);
        EXPECT_EQ(entry.featureInfos[feature.featureIndex].name, feature.name)
            << "index points back into the feature list";
    }
    EXPECT_EQ(sorted, (std::vector<std::string>{"ExposureTime", "Gai", "GainAuto", "ReverseX", "TriggerSoftware",
                                                "Width", "\xC3\x84rger"}));
    EXPECT_TRUE(entry.bExposureTimeAvail);
    EXPECT_FALSE(entry.bExposureTimeAbsAvail);
}

TEST(CompatibleFeatures, FlagsAreSetForAnyTypeAndNeverCleared) {
    ChannelEntry entry = EntryWithFeatures(
        {{"TriggerSource", 7}, {"TriggerActivation", 3}, {"ExposureMode", 3}, {"TriggerMode", 3}, {"exposuretime", 2}});
    entry.bExposureTimeAbsAvail = true;  // from an earlier opening of the same channel
    BuildCompatibleFeatures(entry);
    EXPECT_TRUE(entry.bTriggerSourceAvail) << "set although its type is not listed to the host";
    EXPECT_TRUE(entry.bTriggerActivationAvail);
    EXPECT_TRUE(entry.bExposureModeAvail);
    EXPECT_TRUE(entry.bTriggerModeAvail);
    EXPECT_FALSE(entry.bExposureTimeAvail) << "names compare case-sensitively";
    EXPECT_TRUE(entry.bExposureTimeAbsAvail);

    BuildCompatibleFeatures(entry);  // again on the same entry: rebuilt, not appended
    EXPECT_EQ(entry.compatibleFeatures.size(), 4u);
}

}  // namespace
