// Pixel format names: every row of the SDK's list, and codes outside it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sdk/code_names.h"
#include "sdk/pixel_format_name.h"

namespace {

constexpr CodeName<uint32_t> kRows[] = {KVX_PIXEL_FORMATS(KVX_CODE_NAME_ROW)};

TEST(PixelFormatName, NamesEveryCodeOfTheListByItsOwnName) {
    std::set<uint32_t> codes;
    std::set<std::string> names;
    for (const CodeName<uint32_t>& row : kRows) {
        EXPECT_STREQ(PixelFormatName(row.code), row.name) << std::hex << row.code;
        EXPECT_TRUE(codes.insert(row.code).second) << "code listed twice: " << std::hex << row.code;
        EXPECT_TRUE(names.insert(row.name).second) << "name listed twice: " << row.name;
    }
    EXPECT_EQ(codes.size(), 74u);
    // The log's readers know these; they are the PFNC's and must not move.
    EXPECT_STREQ(PixelFormatName(0x01080001), "KvxPixelFormatMono8");
    EXPECT_STREQ(PixelFormatName(0x02180014), "KvxPixelFormatRgb8");
    EXPECT_STREQ(PixelFormatName(0x02180015), "KvxPixelFormatBgr8");
    EXPECT_STREQ(PixelFormatName(0x0210001F), "KvxPixelFormatYuv422");
    EXPECT_STREQ(PixelFormatName(0x02100032), "KvxPixelFormatYuv422_8");
}

TEST(PixelFormatName, CodesOutsideTheListAreUnknownWhateverTheirFamily) {
    for (uint32_t code : {0u, 0xFFFFFFFFu, 0x01080002u, 0x81080001u, 0x01080101u})
        EXPECT_STREQ(PixelFormatName(code), "Unknown pixel format") << std::hex << code;
}

}  // namespace
