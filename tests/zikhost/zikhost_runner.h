// zikhost_runner.h - runs zikhost as a user does: a program of its own, its output read back.
#pragma once

#include <string>
#include <vector>

#include "platform/support/support.h"
#include "tests/harness/exit_code.h"
#include "tests/harness/host_harness.h"

namespace zikhost_test {

struct Run {
    harness::ExitCode exitCode;  // printed with the system's reason when it has one
    std::string output;          // standard output
    std::string errors;          // standard error
    std::vector<std::string> OutputLines() const;
    std::vector<std::string> ErrorLines() const;
};

// zikhost beside the test programs.
std::string ZikhostPath();

// Runs `program` (zikhost by default) with `arguments`, separated by blanks, each without blanks
// of its own; the environment is this process's.
Run RunZikhost(const harness::TestEnvironment& env, const std::string& arguments,
               const std::string& program = ZikhostPath());

// zikhost running in the background, to be interrupted as Ctrl-C at its terminal would.
class BackgroundRun {
public:
    BackgroundRun(const harness::TestEnvironment& env, const std::string& arguments);
    ~BackgroundRun();  // a run not finished is stopped
    bool Started() const { return process_ != nullptr; }
    // Why it did not start (empty when it did).
    const std::string& StartFailure() const { return startFailure_; }
    // False when the system did not deliver the interrupt.
    bool Interrupt();
    // What it printed to its standard output so far.
    std::string OutputSoFar() const;
    // Waits at most `timeoutMs` for the end (stopped then) and reads what it printed.
    Run Finish(unsigned timeoutMs);

private:
    platform::ProcessOutputFiles files_;
    std::string startFailure_;
    platform::BackgroundProcess* process_ = nullptr;
};

// A readable account of a run for failure messages.
std::string Shown(const Run& run);

}  // namespace zikhost_test
