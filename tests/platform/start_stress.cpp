// start_stress.cpp - starts a program many times from several threads, each start with its
// output in files as the tests start theirs, and counts how the starts ended, with the system's
// reason: how often the system fails to start or run a process (under Wine, on a busy machine).
// Not a test of the suite: a measurement, run by hand.
//
//   start_stress THREADS RUNS EXPECTED PROGRAM [ARGUMENTS]
//     EXPECTED   the program's own exit code; every other end counts as a failure
// Exits 0 when every run ended with EXPECTED, 1 when one did not.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/support/support.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: start_stress THREADS RUNS EXPECTED PROGRAM [ARGUMENTS]\n");
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    const int runs = std::atoi(argv[2]);
    const int expected = std::atoi(argv[3]);
    const std::string program = argv[4];
    const std::string arguments = argc > 5 ? argv[5] : "";
    if (threads < 1 || runs < 1) return 2;

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("start-stress-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    std::mutex lock;
    std::map<std::string, int> ends;  // "exit code: reason" -> how many runs ended so
    int next = 0;
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const platform::ProcessOutputFiles files{(folder / ("out-" + std::to_string(t))).string(),
                                                     (folder / ("err-" + std::to_string(t))).string()};
            while (true) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (next >= runs) return;
                    ++next;
                }
                const platform::ProcessResult result =
                    platform::RunProcessWithOutput(program, arguments, 120000, files);
                std::string end = std::to_string(result.exitCode);
                if (!result.reason.empty()) end += ": " + result.reason;
                // An end without a reason but with no output either is a program that died before it
                // wrote anything: the shape of a process Wine could not bring up.
                if (result.exitCode != expected && result.reason.empty() &&
                    std::filesystem::file_size(files.output) == 0 && std::filesystem::file_size(files.error) == 0)
                    end += " (no output at all)";
                std::lock_guard<std::mutex> guard(lock);
                ++ends[end];
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    int failed = 0;
    std::printf("start_stress: %d runs of %s %s from %d threads in %.1f s\n", runs, program.c_str(), arguments.c_str(),
                threads, seconds);
    for (const auto& [end, count] : ends) {
        const bool ok = end == std::to_string(expected);
        if (!ok) failed += count;
        std::printf("  %6d  %s%s\n", count, end.c_str(), ok ? "" : "   <- failure");
    }
    std::printf("start_stress: %d of %d runs failed\n", failed, runs);
    return failed == 0 ? 0 : 1;
}
