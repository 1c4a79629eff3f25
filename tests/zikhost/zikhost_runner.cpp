// zikhost_runner.cpp - running zikhost and reading what it printed.
#include "tests/zikhost/zikhost_runner.h"

#include <fstream>
#include <sstream>

#include "platform/support/support.h"

namespace zikhost_test {

namespace {

// The file's text with Windows line ends made "\n", so that one expectation fits both platforms.
std::string Contents(const std::string& path) {
    // Binary mode keeps the line ends as written, so the loop below sees every "\r" on both
    // platforms. A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    std::string text;
    for (char c : read.str())
        if (c != '\r') text += c;
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // A final "\n" adds no empty line, but blank lines between count: "a\n\nb\n" gives "a", "",
    // "b".
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::vector<std::string> Run::OutputLines() const { return Lines(output); }
std::vector<std::string> Run::ErrorLines() const { return Lines(errors); }

std::string ZikhostPath() { return harness::JoinPath(harness::BinDirectory(), ZIKHOST_FILE); }

namespace {

// The names are fixed, so runs sharing one `env` share both files: read one run back before
// starting the next.
platform::ProcessOutputFiles OutputFiles(const harness::TestEnvironment& env) {
    return {harness::JoinPath(env.TempDir(), "zikhost-output.txt"),
            harness::JoinPath(env.TempDir(), "zikhost-errors.txt")};
}

Run ReadBack(const platform::ProcessResult& exitCode, const platform::ProcessOutputFiles& files) {
    Run run;
    run.exitCode = exitCode;
    run.output = Contents(files.output);
    run.errors = Contents(files.error);
    return run;
}

}  // namespace

Run RunZikhost(const harness::TestEnvironment& env, const std::string& arguments, const std::string& program) {
    const platform::ProcessOutputFiles files = OutputFiles(env);
    return ReadBack(platform::RunProcessWithOutput(program, arguments, 90000, files), files);
}

// The members are initialised in their declared order: `files_` and `startFailure_` must stay
// declared before `process_`, whose initialiser uses both.
BackgroundRun::BackgroundRun(const harness::TestEnvironment& env, const std::string& arguments)
    : files_(OutputFiles(env)), process_(platform::StartProcess(ZikhostPath(), arguments, files_, &startFailure_)) {}

BackgroundRun::~BackgroundRun() {
    if (process_) platform::WaitForProcess(process_, 0);
}

// Rereads the whole file on each call; the program may still be writing, so the last line can be
// incomplete.
std::string BackgroundRun::OutputSoFar() const { return Contents(files_.output); }

bool BackgroundRun::Interrupt() { return platform::InterruptProcess(process_); }

Run BackgroundRun::Finish(unsigned timeoutMs) {
    // A program that never started yields exit code -1 with the start failure as its reason.
    const platform::ProcessResult exitCode =
        process_ ? platform::WaitForProcess(process_, timeoutMs) : platform::ProcessResult{-1, startFailure_};
    // Cleared so that the destructor does not wait for the same process again.
    process_ = nullptr;
    return ReadBack(exitCode, files_);
}

std::string Shown(const Run& run) {
    std::ostringstream shown;
    shown << "exit code " << run.exitCode << "\n--- output:\n" << run.output << "--- errors:\n" << run.errors;
    return shown.str();
}

}  // namespace zikhost_test
