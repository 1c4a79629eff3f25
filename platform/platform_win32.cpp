// platform_win32.cpp - the platform layer on Windows (the product's home; tested under Wine).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shlobj.h>
#include <winternl.h>

#include <io.h>
#include <share.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "platform/platform.h"

namespace platform {

const char* const kSdkLibraryFile = "KvxC.dll";
const char* const kTransformLibraryFile = "KvxImageTransform.dll";

namespace {

// GetProcAddress hands out a generic function pointer; copying it avoids a cast between
// incompatible function types.
template <typename Function>
Function ProcAs(FARPROC proc) {
    static_assert(sizeof(Function) == sizeof(FARPROC), "function pointers differ in size");
    Function f = nullptr;
    std::memcpy(&f, &proc, sizeof f);
    return f;
}

HKEY AsHkey(RegistryKey* key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

// --- Dynamic loading -----------------------------------------------------------------------------

ModuleHandle LoadLibraryFromOwnDir(const char* path) {
    return LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

ModuleHandle LoadLibraryPlain(const char* path) { return LoadLibraryA(path); }

void* FindSymbol(ModuleHandle module, const char* name) {
    if (!module || !name) return nullptr;
    return ProcAs<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void FreeLibraryModule(ModuleHandle module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

std::string LastLoadFailure() {
    const DWORD code = GetLastError();
    if (code == 0) return std::string();
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 && text ? std::string(text, length) : std::string();
    if (text) LocalFree(text);
    // The texts leave the file to an insert ("%1 is not a valid Win32 application").
    for (size_t insert = reason.find("%1"); insert != std::string::npos; insert = reason.find("%1"))
        reason.replace(insert, 2, "the library");
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return (reason.empty() ? "error" : reason) + " (system error " + std::to_string(code) + ")";
}

// --- Registry ------------------------------------------------------------------------------------
// RegistryKey* is the HKEY itself; the status codes go back unchanged.

long RegistryOpen(const char* subKey, RegistryKey** key) {
    if (!key) return ERROR_INVALID_PARAMETER;
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &opened);
    if (status == ERROR_SUCCESS) *key = reinterpret_cast<RegistryKey*>(opened);
    return status;
}

long RegistryQueryValue(RegistryKey* key, const char* valueName, void* data, uint32_t* size) {
    DWORD bytes = size ? *size : 0;
    const LONG status =
        RegQueryValueExA(AsHkey(key), valueName, nullptr, nullptr, static_cast<LPBYTE>(data), size ? &bytes : nullptr);
    if (size) *size = bytes;
    return status;
}

long RegistryEnumKey(RegistryKey* key, uint32_t index, char* name, uint32_t* nameSize) {
    DWORD chars = nameSize ? *nameSize : 0;
    const LONG status =
        RegEnumKeyExA(AsHkey(key), index, name, nameSize ? &chars : nullptr, nullptr, nullptr, nullptr, nullptr);
    if (nameSize) *nameSize = chars;
    return status;
}

long RegistryEnumValue(RegistryKey* key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type, void* data,
                       uint32_t* dataSize) {
    DWORD chars = nameSize ? *nameSize : 0;
    DWORD valueType = 0;
    DWORD bytes = dataSize ? *dataSize : 0;
    const LONG status =
        RegEnumValueA(AsHkey(key), index, name, nameSize ? &chars : nullptr, nullptr, type ? &valueType : nullptr,
                      static_cast<LPBYTE>(data), dataSize ? &bytes : nullptr);
    if (nameSize) *nameSize = chars;
    if (type) *type = valueType;
    if (dataSize) *dataSize = bytes;
    return status;
}

long RegistryOpenSubKey(RegistryKey* parent, const char* subKey, RegistryKey** key) {
    if (!key) return ERROR_INVALID_PARAMETER;
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(AsHkey(parent), subKey, 0, KEY_READ, &opened);
    if (status == ERROR_SUCCESS) *key = reinterpret_cast<RegistryKey*>(opened);
    return status;
}

void RegistryClose(RegistryKey* key) {
    if (key) RegCloseKey(AsHkey(key));
}

// --- Folders, files, time ------------------------------------------------------------------------

long CommonDocumentsFolder(std::string& folder) {
    char path[MAX_PATH] = {};
    const HRESULT result = SHGetFolderPathA(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, path);
    if (SUCCEEDED(result)) folder = path;
    return static_cast<long>(result);
}

FILE* OpenSharedTextFile(const char* path) {
    if (!path) return nullptr;
    // "t" spelled out: a host linked with binary mode as its default must still get CR LF.
    return _fsopen(path, "w+t", _SH_DENYNO);
}

LocalTime GetLocalTimeOfDay() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LocalTime{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

void SleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

void DebugOutput(const char* line) {
    if (line) OutputDebugStringA(line);
}

namespace {

using ShutdownInProgress = BOOLEAN(WINAPI*)();
using QueryProcess = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);

// The loader lock is the critical section the process environment block names, at an offset
// that every Windows of the architecture (and Wine) keeps; it never changes.
#ifdef _WIN64
constexpr size_t kLoaderLockOffset = 0x110;
#else
constexpr size_t kLoaderLockOffset = 0xA0;
#endif

// What this layer needs of the loader, looked up once when the library is loaded: a thread that
// asked the loader on every call (the simulator does at every lock) could wait for the loader
// lock that a FreeLibrary holds while it waits for that thread.
struct LoaderFacts {
    ShutdownInProgress shutdownInProgress = nullptr;
    const RTL_CRITICAL_SECTION* loaderLock = nullptr;
};

LoaderFacts ResolveLoaderFacts() {
    LoaderFacts facts;
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll) return facts;
    facts.shutdownInProgress = ProcAs<ShutdownInProgress>(GetProcAddress(ntdll, "RtlDllShutdownInProgress"));
    const auto query = ProcAs<QueryProcess>(GetProcAddress(ntdll, "NtQueryInformationProcess"));
    PROCESS_BASIC_INFORMATION info = {};
    if (query && query(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof info, nullptr) == 0 &&
        info.PebBaseAddress) {
        std::memcpy(&facts.loaderLock, reinterpret_cast<const char*>(info.PebBaseAddress) + kLoaderLockOffset,
                    sizeof facts.loaderLock);
    }
    return facts;
}

const LoaderFacts g_loader = ResolveLoaderFacts();

}  // namespace

bool ProcessIsTerminating() { return g_loader.shutdownInProgress && g_loader.shutdownInProgress() != 0; }

bool LoaderLockHeldHere() {
    // Only this thread can have made itself the owner, so the unlocked read cannot mislead.
    return g_loader.loaderLock && HandleToULong(g_loader.loaderLock->OwningThread) == GetCurrentThreadId();
}

namespace {
std::atomic<bool> g_ownModuleKept{false};
}  // namespace

bool KeepOwnModuleMapped() {
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&KeepOwnModuleMapped), &module)) return false;
    g_ownModuleKept = true;
    return true;
}

bool OwnModuleKept() { return g_ownModuleKept.load(); }

// --- The running process -----------------------------------------------------------------------

std::string ProcessImagePath() {
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameA(GetCurrentProcess(), 0, path, &size)) return std::string();
    return std::string(path, size);
}

bool ReadFileVersion(const std::string& path, FileVersion& version) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return false;
    std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
    if (!block || !GetFileVersionInfoA(path.c_str(), 0, size, block.get())) return false;
    void* record = nullptr;
    UINT length = 0;
    // The root block is the fixed file information; a shorter record than that is no version.
    if (!VerQueryValueA(block.get(), "\\", &record, &length) || !record || length < sizeof(VS_FIXEDFILEINFO)) {
        return false;
    }
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, record, sizeof info);
    version.major = HIWORD(info.dwFileVersionMS);
    version.minor = LOWORD(info.dwFileVersionMS);
    version.build = HIWORD(info.dwFileVersionLS);
    version.revision = LOWORD(info.dwFileVersionLS);
    return true;
}

Elevation QueryProcessElevation() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return Elevation::kTokenNotOpened;
    TOKEN_ELEVATION elevation = {};
    DWORD returned = 0;
    const BOOL read = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &returned);
    CloseHandle(token);
    if (!read) return Elevation::kElevationNotRead;
    return elevation.TokenIsElevated != 0 ? Elevation::kElevated : Elevation::kNotElevated;
}

}  // namespace platform
