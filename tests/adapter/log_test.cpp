// The trace log: the registry switch, the file's place and form, the entry prefix.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "host/common_params.h"

#include "platform/support/registry_edit.h"
#include "tests/adapter/adapter_fixture.h"

using harness::ConfigJson;
using harness::HostDescriptor;
using harness::SimCamera;

namespace {

const char* const kSwitchKey = "SOFTWARE\\velmira\\ZIK\\AdapterKorvex";

class LogTest : public AdapterTest {
protected:
    void SetUp() override { sim.LoadConfiguration(ConfigJson({SimCamera()})); }
    void StartAdapter() {
        HostDescriptor descriptor;
        ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
    }
};

struct SwitchRow {
    const char* name;
    void (*set)();
    bool logged;
};

TEST_F(LogTest, RegistrySwitchDecidesWhetherTheLogIsWritten) {
    const SwitchRow rows[] = {
        {"no key", [] {}, true},
        {"key without EnableLog", [] { platform::RegistryCreateKey(kSwitchKey); }, false},
        {"DWORD 0", [] { platform::RegistrySetDword(kSwitchKey, "EnableLog", 0); }, false},
        {"DWORD 1", [] { platform::RegistrySetDword(kSwitchKey, "EnableLog", 1); }, true},
        {"DWORD 0x80000000", [] { platform::RegistrySetDword(kSwitchKey, "EnableLog", 0x80000000u); }, true},
        {"QWORD 1 (does not fit 4 bytes)", [] { platform::RegistrySetQword(kSwitchKey, "EnableLog", 1); }, false},
        {"string of 3 characters", [] { platform::RegistrySetString(kSwitchKey, "EnableLog", "off"); }, true},
        {"empty string", [] { platform::RegistrySetString(kSwitchKey, "EnableLog", ""); }, false},
        {"string of 4 characters", [] { platform::RegistrySetString(kSwitchKey, "EnableLog", "true"); }, false},
    };
    for (const SwitchRow& row : rows) {
        platform::RegistryDeleteTree("SOFTWARE\\velmira\\ZIK");
        std::filesystem::remove(env.LogPath());
        row.set();
        HostDescriptor descriptor;
        EXPECT_EQ(host.GetVideoChannel(0, descriptor), 0) << row.name << ": the switch changes nothing else";
        EXPECT_EQ(env.LogExists(), row.logged) << row.name;
        // A shutdown closes the log, so that the next row starts from a closed log.
        EXPECT_EQ(host.Release(descriptor, 0), 0u) << row.name;
    }
}

TEST_F(LogTest, EntriesCarryTimeAndLineAndEndLikeTextOfThePlatform) {
    StartAdapter();
    const std::string raw = env.RawLog();
    ASSERT_FALSE(raw.empty());
    const std::regex entry(R"(^\[\d\d:\d\d:\d\d:\d\d\d L\d{5}\] .*)");
    size_t lines = 0;
    size_t start = 0;
    while (start < raw.size()) {
        const size_t end = raw.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "every entry of this run ends its line";
        std::string line = raw.substr(start, end - start);
        if (OnWindows()) {
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(line.back(), '\r') << "a text-mode file ends lines with CR LF";
            line.pop_back();
        } else {
            EXPECT_EQ(line.find('\r'), std::string::npos);
        }
        EXPECT_TRUE(std::regex_match(line, entry)) << line;
        ++lines;
        start = end + 1;
    }
    EXPECT_GT(lines, 10u);
}

TEST_F(LogTest, PercentSignsInValuesReachTheFileUnchanged) {
    SimCamera camera;
    camera.model = "QG-%s%d%n-100%";
    sim.LoadConfiguration(ConfigJson({camera}));
    StartAdapter();
    EXPECT_NE(harness::FindLine(Log(), "Camera OPENED successfully. channelID 0 (QG-%s%d%n-100% [DEV_QG0001])"), -1);
}

TEST_F(LogTest, MessagesUpTo1023CharactersAreWrittenWholeAndLongerOnesCut) {
    // "InitializeVideoChannel: Camera OPENED successfully. channelID 0 (" + model + " [DEV_QG0001])\n"
    const std::string head = "InitializeVideoChannel: Camera OPENED successfully. channelID 0 (";
    const std::string tail = " [DEV_QG0001])";
    const size_t wholeModel = 1023 - head.size() - tail.size() - 1;
    struct Row {
        size_t modelLength;
        const char* what;
    };
    for (const Row& row : {Row{wholeModel, "1023 characters with the line end"},
                           Row{wholeModel + 1, "1024 characters: cut, the line end kept"},
                           Row{3000, "far too long: cut, the line end kept"}}) {
        SCOPED_TRACE(row.what);
        SimCamera camera;
        camera.model = std::string(row.modelLength, 'M');
        sim.LoadConfiguration(ConfigJson({camera}));
        StartAdapter();
        const std::vector<std::string> log = Log();
        const int at = harness::FindLine(log, head);
        ASSERT_NE(at, -1);
        const std::string message = head + camera.model + tail;
        EXPECT_EQ(log[at], message.size() <= 1022 ? message : message.substr(0, 1022));
        // The next entry starts a line of its own.
        ASSERT_LT(static_cast<size_t>(at + 1), log.size());
        EXPECT_EQ(log[at + 1].rfind("GigEAdjustPacketSize", 0), 0u) << log[at + 1];
    }
}

TEST_F(LogTest, NothingIsWrittenOnceTheLogIsClosed) {
    HostDescriptor descriptor;
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
    ASSERT_EQ(host.Release(descriptor, 0), 0u);
    const std::string closed = env.RawLog();
    EXPECT_NE(closed.find("ShutdownAdapter"), std::string::npos);
    EXPECT_EQ(host.Release(descriptor, 0), 1u);  // logs before and inside the call: nowhere now
    HostDescriptor refused;
    EXPECT_EQ(host.GetVideoChannel(1, refused), 1);
    EXPECT_EQ(env.RawLog(), closed);
}

// Entry lines are written before the API mutex, while another host thread may close the log
// (the last release) or open it anew (a channel-0 call): each entry must find the stream open or
// closed, never half-closed, and stay in one piece.
TEST_F(LogTest, EntriesWhileOtherThreadsCloseAndReopenTheLog) {
    SimCamera camera;
    camera.streams = "plain";  // no packet-size negotiation to wait for
    sim.LoadConfiguration(ConfigJson({camera}));
    HostDescriptor descriptor;
    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
    const VideoChannelDescriptor slots = *descriptor.get();

    // Every thread comes in at scattered moments, so that the entries written before the API
    // mutex fall into whatever the thread holding it does, closing or opening the log included.
    std::atomic<bool> stop{false};
    std::atomic<int> closes{0}, opens{0};
    auto scattered = [&](unsigned seed, auto action) {
        return std::thread([&stop, seed, action]() mutable {
            unsigned pause = seed;
            while (!stop) {
                action();
                pause = pause * 1103515245u + 12345u;
                std::this_thread::sleep_for(std::chrono::microseconds(pause % 400));
            }
        });
    };
    std::vector<std::thread> threads;
    for (unsigned seed = 1; seed <= 3; ++seed)
        threads.push_back(scattered(seed, [&slots] {
            char text[kHostTextSize];
            slots.ReleaseVideoChannel(text, -1);  // an entry line, then a refusal
        }));
    threads.push_back(scattered(7, [&] {
        char text[kHostTextSize];
        CommonParams params{};
        params.exposure = 0.001;
        params.roiwidth = 640;
        params.roiheight = 480;
        // Opens the camera while the adapter is up; releasing it, the last one, closes the log.
        if (slots.SetupCommonParams(text, 0, &params) == 0 && slots.ReleaseVideoChannel(text, 0) == 0) ++closes;
    }));
    threads.push_back(scattered(11, [&] {
        char text[kHostTextSize];
        HostDescriptor mine;
        if (host.GetVideoChannel(text, 0, mine.get()) == 0) ++opens;  // opens the log afresh
    }));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (std::chrono::steady_clock::now() < deadline && (closes < 1000 || opens < 1000))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_GT(closes, 0);
    EXPECT_GT(opens, 0);

    ASSERT_EQ(host.GetVideoChannel(0, descriptor), 0);
    // Every line is one entry: a prefix at its start and none further on.
    const std::regex prefix(R"(\[\d\d:\d\d:\d\d:\d\d\d L\d{5}\] )");
    std::istringstream raw(env.RawLog());
    std::string line;
    while (std::getline(raw, line)) {
        std::smatch first;
        const bool starts = std::regex_search(line, first, prefix) && first.position(0) == 0;
        const bool once = starts && !std::regex_search(line.substr(first.length(0)), prefix);
        EXPECT_TRUE(once) << "an entry in pieces: " << line;
    }
}

}  // namespace
