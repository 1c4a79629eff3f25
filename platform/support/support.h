// support.h - what the simulator, the tools and the tests need of the operating system beyond the
// product's platform layer: threads that keep their library loaded, programs started and waited
// for, the environment, the terminal. A library of its own (velmira_platform_support), which the
// adapter does not link.
#pragma once

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace platform {

// --- Threads that keep their library loaded ------------------------------------------------------
// A worker started from a dynamic library keeps that library mapped until its function returned.
class ModuleThread {
public:
    static ModuleThread* Start(void (*function)(void*), void* argument);
    // Waits (at most 30 s) for the function to return and ends the thread: once Finish returned
    // nothing of the thread runs any more, and its library references are dropped. May run under
    // the loader lock, which a thread's end needs on Windows: there the thread, parked after its
    // function and holding nothing, is terminated; POSIX joins it, as it ends without the loader.
    // A thread that does not return in time is let go and drops its references as it ends.
    void Finish();
    // Gives the thread up at once, for a function that may never return; the thread drops its
    // library references on its own as it ends.
    void Abandon();

private:
    ModuleThread() = default;
    void* native_ = nullptr;
};

// --- Process and environment helpers -------------------------------------------------------------
std::string ExecutableDirectory();
void SetEnvironment(const char* name, const char* value);  // value null: remove
// Files that take a started program's standard output and standard error, created or emptied;
// an empty path leaves that stream shared with this process.
struct ProcessOutputFiles {
    std::string output;
    std::string error;
};
// What became of a program started and waited for.
struct ProcessResult {
    // The program's exit code; -1 when it could not be started or waited for, -2 when it was
    // stopped at the time-out, -3 from RunProcessUnelevated when there is no elevation to drop.
    int exitCode = -1;
    // Empty when the program ran and ended by itself. Else why the exit code is not one the
    // program chose, in the system's words: the step that failed with the system's error text
    // and number ("CreateProcessA(\"zikhost.exe\"): File not found (system error 2)",
    // "posix_spawnp(\"zikhost\"): No such file or directory (errno 2)"), the signal or exception
    // that ended the program ("ended by signal 11 (SIGSEGV)", "ended by exception 0xC0000142
    // (STATUS_DLL_INIT_FAILED)"), or the time-out.
    std::string reason;
};
// Runs a program with arguments and waits at most timeoutMs.
ProcessResult RunProcess(const std::string& program, const std::string& arguments, unsigned timeoutMs);
// RunProcess with the program's output streams written to files.
ProcessResult RunProcessWithOutput(const std::string& program, const std::string& arguments, unsigned timeoutMs,
                                   const ProcessOutputFiles& files);
// The same for a program that must run without the elevation this process has: on Windows with
// the token's limited twin, on POSIX as the user "nobody". -3 when this process is not elevated
// in the first place (or has no limited twin), so there is nothing to drop.
ProcessResult RunProcessUnelevated(const std::string& program, const std::string& arguments, unsigned timeoutMs);
// True when the stream writes to a terminal (a console on Windows), not to a file or a pipe.
bool IsTerminal(FILE* stream);

// Calls `handler` when the user interrupts the program at its terminal: SIGINT on POSIX, Ctrl-C
// and Ctrl-Break at the console on Windows. It runs in a signal handler (POSIX) or on a thread of
// the system's (Windows), so it may do no more than set a lock-free atomic flag or end the
// process with std::_Exit.
void CatchInterrupt(void (*handler)());

// A program started without waiting for it, so that its starter can interrupt it as a user at
// its terminal would.
struct BackgroundProcess;
// Starts it as RunProcessWithOutput does (on Windows in a process group of its own); null when
// it could not be started, with the reason in *failure when one is given.
BackgroundProcess* StartProcess(const std::string& program, const std::string& arguments,
                                const ProcessOutputFiles& files, std::string* failure = nullptr);
// SIGINT on POSIX, Ctrl-Break to its process group on Windows; false when the system did not
// deliver it (Wine has no console to deliver it through).
bool InterruptProcess(BackgroundProcess* process);
// Waits at most timeoutMs as RunProcess does and gives the process up.
ProcessResult WaitForProcess(BackgroundProcess* process, unsigned timeoutMs);

}  // namespace platform
