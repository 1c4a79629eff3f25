// The log's own lock: entries written from one thread while another closes the log and opens
// it again. Through the host's door such entries are short and rarely meet a close; here they
// meet it thousands of times.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "diag/adapter_log.h"
#include "tests/harness/host_harness.h"

// The adapter's own units, tested from outside.
using namespace adapter;

namespace {

TEST(AdapterLog, EntriesStayWholeWhileAnotherThreadClosesAndReopensTheLog) {
    harness::TestEnvironment env;
    InitLog();
    std::atomic<bool> stop{false};
    std::atomic<long> entries{0};
    std::thread writer([&] {
        while (!stop) {
            AdapterLog(__LINE__, "%s: entry %ld\n", "Writer", entries.load());
            ++entries;
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (int round = 0; round < 20000 && std::chrono::steady_clock::now() < deadline; ++round) {
        CloseLog();
        InitLog();
    }
    stop = true;
    writer.join();
    AdapterLog(__LINE__, "%s: last\n", "Closer");
    CloseLog();
    EXPECT_GT(entries, 0);

    const std::vector<std::string> lines = env.LogMessages();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Closer: last");
    for (const std::string& line : lines)
        EXPECT_TRUE(line.rfind("Writer: entry ", 0) == 0 || line == "Closer: last") << "an entry in pieces: " << line;
}

}  // namespace
