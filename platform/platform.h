// platform.h - the small interface to the operating system that every other room uses.
//
// One implementation file per platform (platform_win32.cpp, platform_posix.cpp) is chosen by
// the build. Status codes keep their Win32 values on both platforms so that log lines read the
// same everywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// --- Library file names of the camera SDK and its image transform library ----------------------
extern const char* const kSdkLibraryFile;        // "KvxC.dll" / "libKvxC.so"
extern const char* const kTransformLibraryFile;  // "KvxImageTransform.dll" / "libKvxImageTransform.so"

// --- Dynamic loading -----------------------------------------------------------------------------
using ModuleHandle = void*;
// Loads with the library's own folder searched first for its dependencies (LoadLibraryExA 0x1100).
ModuleHandle LoadLibraryFromOwnDir(const char* path);
// Plain load (LoadLibraryA).
ModuleHandle LoadLibraryPlain(const char* path);
void* FindSymbol(ModuleHandle module, const char* name);
void FreeLibraryModule(ModuleHandle module);
// The system loader's own words for why the last load on this thread failed (dlerror, or
// FormatMessage of GetLastError with its number); empty when it has none.
std::string LastLoadFailure();

// --- Registry, HKEY_LOCAL_MACHINE only, read access ----------------------------------------------
// On POSIX the values come from a file in the .reg export format named by VELMIRA_REGISTRY_FILE.
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorMoreData = 234;
constexpr long kErrorNoMoreItems = 259;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegQword = 11;

struct RegistryKey;
long RegistryOpen(const char* subKey, RegistryKey** key);
// Opens a key below an open one, as RegOpenKeyExA on that key with KEY_READ.
long RegistryOpenSubKey(RegistryKey* parent, const char* subKey, RegistryKey** key);
// Reads a value's data without asking for its type; *size is in/out as with RegQueryValueExA.
long RegistryQueryValue(RegistryKey* key, const char* valueName, void* data, uint32_t* size);
// nameSize is in/out in characters (terminator included on input, excluded on output).
long RegistryEnumKey(RegistryKey* key, uint32_t index, char* name, uint32_t* nameSize);
long RegistryEnumValue(RegistryKey* key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type,
                       void* data, uint32_t* dataSize);
void RegistryClose(RegistryKey* key);

// --- Folders, files, time ------------------------------------------------------------------------
// The all-users documents folder; a negative result means it is not available.
long CommonDocumentsFolder(std::string& folder);
// Creates or empties the file, read and write, text mode, shared with other processes.
FILE* OpenSharedTextFile(const char* path);

struct LocalTime {
    int hour, minute, second, millisecond;
};
LocalTime GetLocalTimeOfDay();
void SleepMilliseconds(unsigned milliseconds);

// True while the process is ending and other threads may already have been stopped.
bool ProcessIsTerminating();

// --- The running process -----------------------------------------------------------------------
// The full path of the program this process runs (at most 259 characters on Windows); empty
// when it cannot be had.
std::string ProcessImagePath();

// A file version from a version resource: the four numbers of its fixed file information.
struct FileVersion {
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
};
// Reads the file version (not the product version) of a program or library. False when the file
// has no readable version resource, which on POSIX is every file: its programs carry none.
bool ReadFileVersion(const std::string& path, FileVersion& version);

// How the process's token answers whether it runs elevated. On POSIX an effective user id of 0
// is elevated, and the question always has an answer.
enum class Elevation { kElevated, kNotElevated, kTokenNotOpened, kElevationNotRead };
Elevation QueryProcessElevation();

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
// Runs a program with arguments, waits at most timeoutMs; returns its exit code, -1 when it
// could not be started and -2 when it was stopped at the time-out.
int RunProcess(const std::string& program, const std::string& arguments, unsigned timeoutMs);
// RunProcess with the program's output streams written to files.
int RunProcessWithOutput(const std::string& program, const std::string& arguments, unsigned timeoutMs,
                         const ProcessOutputFiles& files);
// The same for a program that must run without the elevation this process has: on Windows with
// the token's limited twin, on POSIX as the user "nobody". Returns -3 when this process is not
// elevated in the first place (or has no limited twin), so there is nothing to drop.
int RunProcessUnelevated(const std::string& program, const std::string& arguments, unsigned timeoutMs);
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
// it could not be started.
BackgroundProcess* StartProcess(const std::string& program, const std::string& arguments,
                                const ProcessOutputFiles& files);
// SIGINT on POSIX, Ctrl-Break to its process group on Windows; false when the system did not
// deliver it (Wine has no console to deliver it through).
bool InterruptProcess(BackgroundProcess* process);
// Waits at most timeoutMs as RunProcess does (its exit code, -2 when it was stopped at the
// time-out) and gives the process up.
int WaitForProcess(BackgroundProcess* process, unsigned timeoutMs);

}  // namespace platform
