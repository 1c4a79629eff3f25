// The log is a diagnostic: a documents folder that cannot take it, or a log at its size limit,
// leaves the cameras working exactly as with the log switched off.
#include <filesystem>
#include <fstream>

#include "platform/support/support.h"
#include "tests/adapter/frame_fixture.h"

namespace fs = std::filesystem;
using harness::HostDescriptor;

namespace frametest {
namespace {

constexpr uint64_t kFirstFrameId = 0xFFFFFFF0ull;  // the simulator's first frame ID
const char* const kLogOffLine = "VelmiraAdapterKorvex: the log is off: ";

size_t Occurrences(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

std::string DocumentsFolder() {
    std::string documents;
    EXPECT_GE(platform::CommonDocumentsFolder(documents), 0);
    return documents;
}

void WriteFile(const fs::path& path) { std::ofstream(path) << "not a folder\n"; }

// What keeps the log from being written, made before the start and taken away after the case
// (under Windows the documents folder is the machine's own).
struct Obstacle {
    const char* name;
    // Empty when it can be made here; else why not.
    std::string (*make)(const fs::path& documents, bool windows);
    fs::path (*made)(const fs::path& documents, bool windows);
};
void PrintTo(const Obstacle& obstacle, std::ostream* out) { *out << obstacle.name; }

const Obstacle kObstacles[] = {
    // Under Windows the documents folder cannot be moved by a test: the log's own folder is the
    // path that is a file there.
    {"DocumentsPathIsAFile",
     [](const fs::path& documents, bool windows) {
         if (windows) {
             // Earlier starts left the folder with their log in it.
             fs::remove_all(documents / "Quellin Imaging");
             WriteFile(documents / "Quellin Imaging");
         } else {
             fs::create_directories(documents.parent_path());
             WriteFile(documents);
         }
         return std::string();
     },
     [](const fs::path& documents, bool windows) { return windows ? documents / "Quellin Imaging" : documents; }},
    // A read-only folder still takes files from root, who runs these tests on most build machines;
    // sysfs refuses every new file, root's too, so the log's folder is a link to one of its folders.
    {"LogFolderIsReadOnly",
     [](const fs::path& documents, bool windows) {
         if (windows) return std::string("Wine maps a read-only folder to permissions, which root passes");
         std::error_code missing;
         if (!fs::is_directory("/sys/kernel", missing)) return std::string("no sysfs folder to link to");
         fs::create_directories(documents / "Quellin Imaging");
         fs::create_directory_symlink("/sys/kernel", documents / "Quellin Imaging" / "AdapterKorvex");
         return std::string();
     },
     [](const fs::path& documents, bool) { return documents / "Quellin Imaging" / "AdapterKorvex"; }},
    {"LogFileNameTakenByAFolder",
     [](const fs::path& documents, bool) {
         fs::create_directories(documents / "Quellin Imaging" / "AdapterKorvex" / "VelmiraAdapterKorvex.log");
         return std::string();
     },
     [](const fs::path& documents, bool) {
         return documents / "Quellin Imaging" / "AdapterKorvex" / "VelmiraAdapterKorvex.log";
     }},
};

class UnwritableLogTest : public FrameTest, public ::testing::WithParamInterface<Obstacle> {
protected:
    void TearDown() override {
        std::error_code ignored;
        if (!made.empty()) fs::remove_all(made, ignored);
    }
    fs::path made;
};

TEST_P(UnwritableLogTest, ChannelsAndImagesAsWithTheLogOffAndOneLineForTheDebugger) {
    const fs::path documents = DocumentsFolder();
    const std::string impossible = GetParam().make(documents, OnWindows());
    if (!impossible.empty()) GTEST_SKIP() << impossible;
    made = GetParam().made(documents, OnWindows());
    std::error_code missing;
    ASSERT_TRUE(fs::exists(fs::symlink_status(made, missing))) << made.string();
    ASSERT_FALSE(fs::is_regular_file(env.LogPath(), missing)) << "no log from before";

    // The debugger's output is standard error on POSIX; under Windows it is not this process's to read.
    ::testing::internal::CaptureStderr();
    FrameCamera camera;
    camera.trigger = "";  // free run
    FrameCamera second = camera;
    second.id = "DEV_QG0002";
    HandOut({camera, second});
    // The one text the hand-out of a camera left open gives, log or no log: nothing of the log.
    EXPECT_EQ(host.errorText.str(),
              "InitializeVideoChannel: ERROR. Error while closing camera. ChannelID=1. Reason=KvxErrorOther (-13)");
    for (int64_t channel : {int64_t{0}, int64_t{1}}) {
        ASSERT_EQ(Start(channel), 0u) << text.str();
        ASSERT_TRUE(WaitForImage(channel));
        ImageBuffer image(64 * 48);
        uint32_t status = 0;
        ASSERT_EQ(Fetch(channel, image.get(), status), 0u) << text.str();
        EXPECT_EQ(status, kImageStatusReady);
        EXPECT_EQ(image.Image(), Pattern(kFirstFrameId, 64 * 48)) << "channel " << channel;
        EXPECT_EQ(Stop(channel), 0u) << text.str();
    }
    for (int64_t channel : {int64_t{0}, int64_t{1}}) EXPECT_EQ(host.Release(descriptors[channel], channel), 0u);
    const std::string debugger = ::testing::internal::GetCapturedStderr();

    std::error_code ignored;
    EXPECT_FALSE(fs::is_regular_file(env.LogPath(), ignored)) << "no log";
    if (!OnWindows()) {
        EXPECT_EQ(Occurrences(debugger, kLogOffLine), 1u) << debugger;
    }
}

INSTANTIATE_TEST_SUITE_P(Obstacles, UnwritableLogTest, ::testing::ValuesIn(kObstacles),
                         [](const ::testing::TestParamInfo<Obstacle>& info) { return info.param.name; });

class LogLimitTest : public FrameTest {
protected:
    void SetUp() override { platform::SetEnvironment("VELMIRA_LOG_LIMIT", "20000"); }
    void TearDown() override { platform::SetEnvironment("VELMIRA_LOG_LIMIT", nullptr); }
    ::testing::AssertionResult FetchFrames(int count) {
        ImageBuffer image(64 * 48);
        for (int fetched = 0; fetched < count; ++fetched) {
            if (!WaitForImage(0)) return ::testing::AssertionFailure() << "frame " << fetched << " did not come";
            uint32_t status = 0;
            if (Fetch(0, image.get(), status) != 0 || status != kImageStatusReady)
                return ::testing::AssertionFailure() << "frame " << fetched << ": " << text.str();
        }
        return ::testing::AssertionSuccess();
    }
};

// Frames log two lines each, on the SDK's delivery thread and the host's: the log fills up while
// the camera runs, stops with one last line and takes nothing more, and the images keep coming.
TEST_F(LogLimitTest, LastLineAtTheLimitThenNothingUntilTheNextStartForChannelZero) {
    FrameCamera camera;
    camera.trigger = "";
    camera.capture = R"("frameRate": 1000)";
    HandOut({camera});
    ASSERT_EQ(Start(0), 0u) << text.str();
    const char* const stopped =
        "AdapterLog: INFO: the log stopped at its limit of 20000 bytes; the next start for "
        "channel 0 empties it and writes it again.";
    // The camera sends a frame for each buffer the host gives back.
    bool reached = false;
    for (int frame = 0; frame < 2000 && !reached; ++frame) {
        ASSERT_TRUE(FetchFrames(1));
        reached = harness::CountContaining(Log(), "the log stopped at its limit") > 0;
    }
    ASSERT_TRUE(reached);
    const std::string full = env.RawLog();
    ASSERT_TRUE(FetchFrames(20));
    EXPECT_EQ(Stop(0), 0u) << text.str();
    HostDescriptor more;
    EXPECT_EQ(host.GetVideoChannel(1, more), 1);

    EXPECT_EQ(env.RawLog(), full) << "nothing after the last line";
    const std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), stopped);
    EXPECT_EQ(harness::CountContaining(log, "the log stopped at its limit"), 1u);
    const size_t lastLine = full.size() - full.rfind('[');
    EXPECT_LE(full.size(), 20000u + lastLine);
    EXPECT_GT(full.size(), 20000u - 2100u) << "filled up to the entry that would pass the limit";

    // A new start empties the log and writes it again, up to the limit once more.
    ASSERT_EQ(host.Release(descriptors[0], 0), 0u);
    HostDescriptor restarted;
    ASSERT_EQ(host.GetVideoChannel(0, restarted), 0) << host.errorText.str();
    const std::vector<std::string> fresh = Log();
    ASSERT_GT(fresh.size(), 3u);
    EXPECT_EQ(fresh[1], "KorvexVelmiraAdapter MODULE INITIALIZATION");
    EXPECT_NE(harness::FindLine(fresh, "GetVideoChannel: Video channelID 0 found and initialized!"), -1);
    EXPECT_EQ(harness::CountContaining(fresh, "the log stopped at its limit"), 0u);
    EXPECT_EQ(host.Release(restarted, 0), 0u);
}

}  // namespace
}  // namespace frametest
