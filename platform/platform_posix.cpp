// platform_posix.cpp - the platform layer on Linux and other POSIX systems.
//
// The registry is the .reg file named by VELMIRA_REGISTRY_FILE, read anew at every open so
// that a test can change it between two calls of the adapter.
#include "platform/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "platform/reg_file.h"

namespace platform {

const char* const kSdkLibraryFile = "libKvxC.so";
const char* const kTransformLibraryFile = "libKvxImageTransform.so";

namespace {
constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorInvalidParameter = 87;
}  // namespace

// --- Dynamic loading -----------------------------------------------------------------------------
// A library finds its own dependencies through its RUNPATH ($ORIGIN) here, so both loads are one.

ModuleHandle LoadLibraryFromOwnDir(const char* path) {
    // dlopen(NULL) would hand out the main program.
    if (!path || !*path) return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

ModuleHandle LoadLibraryPlain(const char* path) { return LoadLibraryFromOwnDir(path); }

void* FindSymbol(ModuleHandle module, const char* name) {
    // A null handle is RTLD_DEFAULT for dlsym, which would search every loaded library.
    if (!module || !name) return nullptr;
    return dlsym(module, name);
}

void FreeLibraryModule(ModuleHandle module) {
    if (module) dlclose(module);
}

std::string LastLoadFailure() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): glibc keeps the message per thread, and it is read on
    // the thread whose load failed, right after the failure.
    const char* text = dlerror();
    return text ? text : "";
}

// --- Registry ------------------------------------------------------------------------------------

struct RegistryKey {
    std::shared_ptr<const regfile::Hive> hive;  // the snapshot read at open time
    const regfile::Key* key;
};

long RegistryOpen(const char* subKey, RegistryKey** key) {
    if (!key) return kErrorInvalidParameter;
    const char* file = std::getenv("VELMIRA_REGISTRY_FILE");
    if (!file || !*file) return kErrorFileNotFound;
    auto hive = std::make_shared<regfile::Hive>();
    bool exists = false;
    std::string error;
    if (!regfile::LoadFile(file, *hive, &exists, &error)) {
        if (!exists) return kErrorFileNotFound;
        // Said once per open: a broken file is a set-up fault that would otherwise look like
        // "no settings" in the adapter's log.
        (void)std::fprintf(stderr, "VELMIRA_REGISTRY_FILE: %s\n", error.c_str());
        return regfile::kBadDatabase;
    }
    const regfile::Key* found = nullptr;
    const long status = regfile::OpenKey(*hive, subKey, &found);
    if (status != kErrorSuccess) return status;
    RegistryKey* opened = new (std::nothrow) RegistryKey{hive, found};
    if (!opened) return 14;  // ERROR_OUTOFMEMORY
    *key = opened;
    return kErrorSuccess;
}

long RegistryQueryValue(RegistryKey* key, const char* valueName, void* data, uint32_t* size) {
    if (!key) return kErrorInvalidHandle;
    return regfile::QueryValue(*key->key, valueName, data, size);
}

long RegistryEnumKey(RegistryKey* key, uint32_t index, char* name, uint32_t* nameSize) {
    if (!key) return kErrorInvalidHandle;
    return regfile::EnumKey(*key->key, index, name, nameSize);
}

long RegistryEnumValue(RegistryKey* key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type, void* data,
                       uint32_t* dataSize) {
    if (!key) return kErrorInvalidHandle;
    return regfile::EnumValue(*key->key, index, name, nameSize, type, data, dataSize);
}

long RegistryOpenSubKey(RegistryKey* parent, const char* subKey, RegistryKey** key) {
    if (!parent) return kErrorInvalidHandle;
    if (!key) return kErrorInvalidParameter;
    // Below an open key the snapshot of its opening answers, as a handle keeps its key on Windows.
    const regfile::Key* found = nullptr;
    const long status = regfile::OpenKey(*parent->key, subKey, &found);
    if (status != kErrorSuccess) return status;
    RegistryKey* opened = new (std::nothrow) RegistryKey{parent->hive, found};
    if (!opened) return 14;  // ERROR_OUTOFMEMORY
    *key = opened;
    return kErrorSuccess;
}

void RegistryClose(RegistryKey* key) { delete key; }

// --- Folders, files, time ------------------------------------------------------------------------

long CommonDocumentsFolder(std::string& folder) {
    const char* common = std::getenv("VELMIRA_COMMON_DOCUMENTS");
    if (common && *common) {
        folder = common;
        return 0;
    }
    const char* home = std::getenv("HOME");
    if (home && *home) {
        folder = std::string(home) + "/Documents";
        return 0;
    }
    return -1;
}

FILE* OpenSharedTextFile(const char* path) {
    if (!path) return nullptr;
    return std::fopen(path, "w+");
}

void DebugOutput(const char* line) {
    // Nobody may be reading: a line that cannot be written is let go.
    if (line) (void)std::fputs(line, stderr);
}

LocalTime GetLocalTimeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    return LocalTime{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000)};
}

void SleepMilliseconds(unsigned milliseconds) {
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // Each interruption resumes with what is left, so the loop ends when the time is used up.
    for (int interruptions = 0; interruptions < 100000; ++interruptions) {
        if (nanosleep(&remaining, &remaining) == 0 || errno != EINTR) return;
    }
}

bool ProcessIsTerminating() { return false; }

bool LoaderLockHeldHere() { return false; }

bool KeepOwnModuleMapped() { return false; }

bool OwnModuleKept() { return false; }

// --- The running process -----------------------------------------------------------------------

std::string ProcessImagePath() {
    std::vector<char> buffer(256);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
    return std::string();
}

// An ELF program has no version resource, nor one agreed place for a version: there is none to read.
bool ReadFileVersion(const std::string&, FileVersion&) { return false; }

Elevation QueryProcessElevation() { return geteuid() == 0 ? Elevation::kElevated : Elevation::kNotElevated; }

}  // namespace platform
