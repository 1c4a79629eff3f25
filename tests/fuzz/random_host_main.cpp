// random_host_main.cpp - the random host's program.
//
//   random_host --seed S [--steps N] [--threads T]     one sequence, in this process
//   random_host --replay FILE                           a sequence as printed by a failure
//   random_host --seeds A-B [--steps N] [--threads T] [--minutes M]
//       every seed in a process of its own (a sanitizer's report or a hang ends only that one);
//       a failing seed is printed with its output and then shrunk to the shortest step list that
//       still fails the same way (--shrink-minutes, default 5). With --minutes the seeds go on
//       from A until the time is up.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/support/support.h"
#include "tests/fuzz/random_host_run.h"
#include "tests/fuzz/random_host_steps.h"

namespace fs = std::filesystem;
using namespace randomhost;

namespace {

// Without arguments the program runs seed 1 with 300 steps on 3 threads in this process.
struct Arguments {
    // The last seed is included in the range, and is ignored when a time limit is set.
    uint64_t seed = 1, lastSeed = 1;
    bool many = false;
    size_t steps = 300;
    int threads = 3;
    double minutes = 0;
    double shrinkMinutes = 5;
    std::string replay;
};

// Flags are read in pairs with their values, so an unknown flag or one without a value makes the
// whole command line invalid.
bool ParseArguments(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return false;
        ++i;
        if (flag == "--seed") {
            args.seed = args.lastSeed = std::strtoull(value, nullptr, 10);
        } else if (flag == "--seeds") {
            const std::string range = value;
            const size_t dash = range.find('-');
            args.seed = std::strtoull(range.c_str(), nullptr, 10);
            // For "5-9" the first conversion stops at the dash and gives 5, the second starts
            // after it and gives 9. Without a dash the range is that one seed.
            args.lastSeed =
                dash == std::string::npos ? args.seed : std::strtoull(range.c_str() + dash + 1, nullptr, 10);
            args.many = true;
        } else if (flag == "--steps") {
            args.steps = std::strtoul(value, nullptr, 10);
        } else if (flag == "--threads") {
            args.threads = std::atoi(value);
        } else if (flag == "--minutes") {
            args.minutes = std::atof(value);
            // A time limit alone selects the run over many seeds: "--seed 7 --minutes 10" goes on
            // upwards from 7.
            args.many = true;
        } else if (flag == "--shrink-minutes") {
            args.shrinkMinutes = std::atof(value);
        } else if (flag == "--replay") {
            args.replay = value;
        } else {
            return false;
        }
    }
    return true;
}

// A file that cannot be opened reads as an empty string; callers get no separate error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// AddCovered parses this line from a child's output, so the "covered:" mark, the '=' and the ';'
// must change in both places together.
void PrintCovered(const std::map<std::string, uint64_t>& covered) {
    std::printf("covered:");
    for (const auto& item : covered)
        std::printf(" %s=%llu;", item.first.c_str(), static_cast<unsigned long long>(item.second));
    std::printf("\n");
}

// One sequence here; 0 when every invariant held, 1 when one broke (printed with the step list).
int RunHere(const Sequence& sequence) {
    std::printf("random_host: seed %llu, %zu steps on %d threads, %zu cameras\n",
                static_cast<unsigned long long>(sequence.seed), sequence.steps.size(), sequence.threads,
                sequence.cameras.size());
    // Flushed before the run, so that a child that crashes or is killed has still left its seed in
    // the output.
    std::fflush(stdout);
    const Outcome outcome = RunSequence(sequence);
    PrintCovered(outcome.covered);
    if (!outcome.failed) return 0;
    // A step index past the list means that the failure came after the last step, while the
    // session was being closed.
    const std::string where =
        outcome.step < sequence.steps.size() ? Describe(sequence.steps[outcome.step]) : "closing session";
    // ChildRun::Kind looks for "random_host: FAILED" and for the "): " before the failure text;
    // changing either here breaks the comparison of failures.
    std::printf("random_host: FAILED seed %llu at step %zu (%s): %s\n", static_cast<unsigned long long>(sequence.seed),
                outcome.step, where.c_str(), outcome.what.c_str());
    std::printf("--- steps\n%s---\n", FormatSequence(sequence).c_str());
    std::fflush(stdout);
    return 1;
}

// --- children and shrinking -------------------------------------------------------------------

struct ChildRun {
    int exitCode = 0;
    std::string reason;  // the system's, when the exit code is not the child's own
    std::string output, errors;
    // What failed, so that shrinking keeps the same failure: the invariant's text up to its first
    // number, a sanitizer's name, or the hang.
    std::string Kind() const {
        // Sanitizer names come first, so a report decides the kind whatever the exit code is and
        // whether or not an invariant failed as well.
        for (const char* sanitizer : {"AddressSanitizer", "ThreadSanitizer", "LeakSanitizer", "runtime error"})
            if (errors.find(sanitizer) != std::string::npos || output.find(sanitizer) != std::string::npos)
                return sanitizer;
        if (exitCode == 3) return "hang";
        const size_t failed = output.find("random_host: FAILED");
        // A child that died without printing a failure is known by its exit code alone.
        if (failed == std::string::npos) return "exit " + std::to_string(exitCode);
        const size_t colon = output.find("): ", failed);
        if (colon == std::string::npos) return "failed";
        std::string kind;
        // "(closing session): image of 640 x 480" yields "image of ". Values that change as steps
        // are removed therefore do not make it another failure; the kind is also cut at 48
        // characters.
        for (size_t i = colon + 3; i < output.size() && output[i] != '\n' && kind.size() < 48; ++i) {
            if (std::isdigit(static_cast<unsigned char>(output[i]))) break;
            kind += output[i];
        }
        return kind;
    }
};

class Children {
public:
    Children() : dir_((fs::temp_directory_path() / ("random-host-" + std::to_string(Stamp()))).string()) {
        fs::create_directories(dir_);
    }
    ~Children() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    ChildRun Run(const std::string& arguments) {
        const std::string out = (fs::path(dir_) / "out.txt").string(), err = (fs::path(dir_) / "err.txt").string();
        ChildRun run;
        // Beyond the watchdog's own bound: a child that hangs before its watchdog runs.
        const platform::ProcessResult result =
            platform::RunProcessWithOutput(platform::ProcessImagePath(), arguments, 600000, {out, err});
        run.exitCode = result.exitCode;
        run.reason = result.reason;
        run.output = ReadFile(out);
        run.errors = ReadFile(err);
        return run;
    }
    ChildRun Replay(const Sequence& sequence) {
        const std::string path = (fs::path(dir_) / "candidate.txt").string();
        std::ofstream(path, std::ios::binary) << FormatSequence(sequence);
        return Run("--replay " + path);
    }

private:
    // Makes the directory name differ between runs, so that they do not share files.
    static uint64_t Stamp() {
        return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    std::string dir_;
};

// Removes chunks of steps (halves, quarters, ... single steps) as long as the failure stays,
// first on one thread, so that the list that remains fails in one order.
Sequence Shrink(Children& children, Sequence sequence, const std::string& kind, double minutes) {
    // `kind` must come from a failing run of this sequence. What is returned is either the
    // sequence as given or a candidate that failed with that same kind.
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::milliseconds(static_cast<int64_t>(minutes * 60000));
    // Looked at between children only, so the last child may run past the budget. With 0 minutes
    // just the move to one thread is tried.
    const auto inTime = [&] { return std::chrono::steady_clock::now() - start < budget; };
    int runs = 0;
    auto stillFails = [&](const Sequence& candidate) {
        ++runs;
        const ChildRun run = children.Replay(candidate);
        // A candidate that fails in another way is refused; otherwise shrinking could drift to a
        // different fault.
        return run.exitCode != 0 && run.Kind() == kind;
    };
    // One thread first, so that what remains fails in one order; tried again after each pass.
    const auto oneThread = [&] {
        if (sequence.threads == 1) return;
        Sequence single = sequence;
        single.threads = 1;
        // Steps keep their order in the list but all move to thread 0, the only one left. A
        // failure that needs threads running against each other does not survive this, and the
        // sequence then stays as it was.
        for (Step& step : single.steps) step.thread = 0;
        if (stillFails(single)) sequence = single;
    };
    oneThread();
    // 300 steps give chunks of 150, 75, 37, 18, 9, 4, 2 and 1; halving 1 gives 0 and ends the
    // loop. The sizes follow from the length at the start, not from what is left.
    for (size_t chunk = sequence.steps.size() / 2; chunk >= 1 && inTime(); chunk /= 2) {
        // Starts at 1, so the first step is never removed. After a successful removal `at` stays,
        // because the following steps have moved into its place.
        for (size_t at = 1; at < sequence.steps.size() && inTime();) {
            Sequence candidate = sequence;
            // The last chunk may be short: with 10 steps and chunks of 5, the second attempt
            // removes steps 6 to 9.
            const size_t end = std::min(candidate.steps.size(), at + chunk);
            candidate.steps.erase(candidate.steps.begin() + static_cast<std::ptrdiff_t>(at),
                                  candidate.steps.begin() + static_cast<std::ptrdiff_t>(end));
            if (stillFails(candidate))
                sequence = candidate;
            else
                at += chunk;
        }
        // The steps just removed may have been what kept the failure from showing on one thread.
        oneThread();
    }
    std::printf("random_host: shrunk in %d runs to %zu steps\n", runs, sequence.steps.size());
    return sequence;
}

void AddCovered(const std::string& output, std::map<std::string, uint64_t>& total) {
    const size_t at = output.find("covered:");
    if (at == std::string::npos) return;
    // Skips the 8 characters of "covered:" and reads to the line's end. If the output breaks off
    // without a line end, the count is huge and substr stops at the end of the text.
    std::istringstream items(output.substr(at + 8, output.find('\n', at) - at - 8));
    std::string item;
    while (std::getline(items, item, ';')) {
        // The last '=' separates the count, so a name may contain one itself: " a=b=12;" adds 12
        // to "a=b".
        const size_t eq = item.rfind('=');
        if (eq == std::string::npos) continue;
        const size_t begin = item.find_first_not_of(' ');
        total[item.substr(begin, eq - begin)] += std::strtoull(item.c_str() + eq + 1, nullptr, 10);
    }
}

int RunMany(const Arguments& args) {
    Children children;
    std::map<std::string, uint64_t> covered;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(static_cast<int64_t>(args.minutes * 60000));
    int failures = 0, runs = 0;
    for (uint64_t seed = args.seed;; ++seed) {
        if (args.minutes > 0 ? std::chrono::steady_clock::now() >= deadline : seed > args.lastSeed) break;
        const auto began = std::chrono::steady_clock::now();
        const ChildRun run = children.Run("--seed " + std::to_string(seed) + " --steps " + std::to_string(args.steps) +
                                          " --threads " + std::to_string(args.threads));
        if (run.exitCode == -1) {
            // Not a failure of the seed: this program cannot start itself (rebuilt or moved meanwhile).
            std::fprintf(stderr, "random_host: cannot start %s again: %s\n", platform::ProcessImagePath().c_str(),
                         run.reason.c_str());
            return 2;
        }
        ++runs;
        AddCovered(run.output, covered);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (run.exitCode == 0) {
            std::printf("random_host: seed %llu passed (%.1f s)\n", static_cast<unsigned long long>(seed), seconds);
            std::fflush(stdout);
            continue;
        }
        ++failures;
        const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("random_host: seed %llu FAILED (exit %d%s%s, %s) after %.1f s of the run:\n%s%s\n",
                    static_cast<unsigned long long>(seed), run.exitCode, run.reason.empty() ? "" : ": ",
                    run.reason.c_str(), run.Kind().c_str(), since, run.output.c_str(), run.errors.c_str());
        std::fflush(stdout);
        const Sequence shrunk =
            Shrink(children, DrawSequence(seed, args.steps, args.threads), run.Kind(), args.shrinkMinutes);
        std::printf("random_host: seed %llu, shrunk step list (replay with --replay FILE):\n%s---\n",
                    static_cast<unsigned long long>(seed), FormatSequence(shrunk).c_str());
        std::fflush(stdout);
    }
    PrintCovered(covered);
    std::printf("random_host: %d of %d seeds failed\n", failures, runs);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!ParseArguments(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: random_host --seed S | --seeds A-B | --replay FILE [--steps N] [--threads T] [--minutes M]"
                     " [--shrink-minutes M]\n");
        return 2;
    }
    // A replay takes precedence over seeds, and its steps and threads come from the file, not from
    // the flags. Shrink's children enter here.
    if (!args.replay.empty()) {
        Sequence sequence;
        if (!ParseSequence(ReadFile(args.replay), sequence)) {
            std::fprintf(stderr, "random_host: %s is not a step list\n", args.replay.c_str());
            return 2;
        }
        return RunHere(sequence);
    }
    // The children of RunMany are given --seed without --minutes, so they go past this line and do
    // not start children of their own.
    if (args.many) return RunMany(args);
    return RunHere(DrawSequence(args.seed, args.steps, args.threads));
}
