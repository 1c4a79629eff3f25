// platform.h - the small interface to the operating system that every other room uses; what only
// the simulator, the tools and the tests need is in support.h, a library the product does not link.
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
long RegistryEnumValue(RegistryKey* key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type, void* data,
                       uint32_t* dataSize);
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

// --- The debugger's output -----------------------------------------------------------------------
// One line for whoever watches the process, for what has no log to go to: OutputDebugStringA on
// Windows (a debugger, or a viewer of debug output); standard error on POSIX, which has no such
// channel. `line` brings its own line end.
void DebugOutput(const char* line);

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

// True when this thread holds the Windows loader lock (inside a DLL entry point, or a FreeLibrary's
// exit handlers), where a thread's end would wait for this thread; always false on POSIX.
bool LoaderLockHeldHere();

// --- The library's own module --------------------------------------------------------------------
// Keeps the library this code is linked into mapped until the process ends, for a thread that is
// still running in it when its host unloads it. On Windows the module is pinned (allowed under
// the loader lock, from a FreeLibrary's exit handlers too); true when it is kept. False on POSIX,
// where it would be wanted: glibc's dlclose settles what it unmaps before it runs the library's
// exit handlers, and a dlopen with RTLD_NODELETE from inside them is granted and changes nothing.
bool KeepOwnModuleMapped();
// True once KeepOwnModuleMapped kept it.
bool OwnModuleKept();

}  // namespace platform
