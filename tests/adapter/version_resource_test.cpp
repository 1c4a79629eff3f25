// The adapter file's version resource: what Explorer's Details tab and installers read of the
// DLL must be the version the adapter's log prints.
#include <filesystem>
#include <regex>

#include "platform/support/version_texts.h"
#include "tests/adapter/adapter_fixture.h"

using harness::ConfigJson;
using harness::HostDescriptor;
using harness::SimCamera;

namespace {

class VersionResourceTest : public AdapterTest {
protected:
    // The "V..." text of the start-up banner's version line, in parts: whole, three numbers, tag.
    std::smatch LoggedVersion() {
        static const std::regex kLine(R"(GetVideoChannel: Adapter version: V((\d+)\.(\d+)\.(\d+)\.(.+)))");
        logged_ = Log();
        std::smatch match;
        for (const std::string& message : logged_)
            if (std::regex_match(message, match, kLine)) return match;
        ADD_FAILURE() << "no version line in the log";
        return match;
    }

    std::vector<std::string> logged_;
};

TEST_F(VersionResourceTest, TheDllCarriesTheVersionItsLogPrints) {
    sim.LoadConfiguration(ConfigJson({SimCamera()}));
    HostDescriptor descriptor;
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
    const std::smatch logged = LoggedVersion();
    ASSERT_EQ(logged.size(), 6u);
    const std::string adapter = AdapterLibrary::DefaultPath();

    platform::FileVersion numbers;
    ASSERT_TRUE(platform::ReadFileVersion(adapter, numbers)) << adapter;
    EXPECT_EQ(numbers.major, std::stoi(logged[2]));
    EXPECT_EQ(numbers.minor, std::stoi(logged[3]));
    EXPECT_EQ(numbers.build, std::stoi(logged[4]));
    EXPECT_EQ(numbers.revision, 0) << "the build tag is no number: the fourth stays 0";

    const struct {
        const char* name;
        std::string expected;  // empty: any text but an empty one
    } rows[] = {
        {"FileVersion", logged[1]},
        {"ProductVersion", logged[1]},
        {"OriginalFilename", std::filesystem::path(adapter).filename().string()},
        {"CompanyName", "velmira"},
        {"ProductName", "VelmiraAdapterKorvex"},
        {"FileDescription", ""},
        {"LegalCopyright", ""},
    };
    for (const auto& row : rows) {
        std::string text;
        EXPECT_TRUE(platform::ReadVersionText(adapter, row.name, text)) << row.name;
        if (row.expected.empty()) {
            EXPECT_FALSE(text.empty()) << row.name;
        } else {
            EXPECT_EQ(text, row.expected) << row.name;
        }
    }
    EXPECT_EQ(host.Release(descriptor, 0), 0u);
}

}  // namespace
