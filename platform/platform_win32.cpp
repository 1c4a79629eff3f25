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

#include <cstring>
#include <memory>
#include <new>
#include <vector>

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
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 && text ? std::string(text, length) : std::string();
    if (text) LocalFree(text);
    // The texts leave the file to an insert ("%1 is not a valid Win32 application").
    for (size_t insert = reason.find("%1"); insert != std::string::npos; insert = reason.find("%1"))
        reason.replace(insert, 2, "the library");
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                               reason.back() == '.'))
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
    const LONG status = RegEnumKeyExA(AsHkey(key), index, name, nameSize ? &chars : nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
    if (nameSize) *nameSize = chars;
    return status;
}

long RegistryEnumValue(RegistryKey* key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type,
                       void* data, uint32_t* dataSize) {
    DWORD chars = nameSize ? *nameSize : 0;
    DWORD valueType = 0;
    DWORD bytes = dataSize ? *dataSize : 0;
    const LONG status = RegEnumValueA(AsHkey(key), index, name, nameSize ? &chars : nullptr, nullptr,
                                      type ? &valueType : nullptr, static_cast<LPBYTE>(data),
                                      dataSize ? &bytes : nullptr);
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

// --- Threads -------------------------------------------------------------------------------------

namespace {

HMODULE ReferenceModuleAt(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(address), &module)) {
        return nullptr;
    }
    return module;
}

bool LoaderLockHeldHere() {
    // Only this thread can have made itself the owner, so the unlocked read cannot mislead.
    return g_loader.loaderLock && HandleToULong(g_loader.loaderLock->OwningThread) == GetCurrentThreadId();
}

// Shared by the thread and its owner; whichever lets go last frees it.
struct ThreadState {
    void (*function)(void*);
    void* argument;
    HMODULE functionModule;  // keeps the worker's code mapped
    HMODULE ownModule;       // keeps this trampoline mapped until the thread is gone
    HANDLE returned;         // set once the function returned: the thread then holds nothing
    HANDLE release;          // set by the owner: the thread may end
    HANDLE thread = nullptr;  // the owner's
    LONG holders = 2;
};

void LetGo(ThreadState* state) {
    if (InterlockedDecrement(&state->holders) != 0) return;
    if (state->returned) CloseHandle(state->returned);
    if (state->release) CloseHandle(state->release);
    if (state->thread) CloseHandle(state->thread);
    delete state;
}

DWORD WINAPI ModuleThreadMain(LPVOID parameter) {
    auto* state = static_cast<ThreadState*>(parameter);
    const HMODULE functionModule = state->functionModule;
    const HMODULE ownModule = state->ownModule;
    state->function(state->argument);
    SetEvent(state->returned);
    // Parked until the owner decides how the thread ends: on its own, or terminated while it
    // waits here holding nothing, by an owner that holds the loader lock its end would need.
    WaitForSingleObject(state->release, INFINITE);
    LetGo(state);
    // Usually both are the same library, referenced twice. The last reference is dropped by
    // FreeLibraryAndExitThread, which never returns into the code it may unmap.
    FreeLibrary(functionModule);
    FreeLibraryAndExitThread(ownModule, 0);
    return 0;
}

// How long Finish waits for the function to return and the thread to end.
constexpr DWORD kFinishWaitMs = 30000;

}  // namespace

ModuleThread* ModuleThread::Start(void (*function)(void*), void* argument) {
    if (!function) return nullptr;
    auto* thread = new (std::nothrow) ModuleThread();
    auto* state = new (std::nothrow) ThreadState{function, argument, nullptr, nullptr, nullptr, nullptr};
    if (!thread || !state) {
        delete thread;
        delete state;
        return nullptr;
    }
    state->functionModule = ReferenceModuleAt(reinterpret_cast<const void*>(function));
    state->ownModule = ReferenceModuleAt(reinterpret_cast<const void*>(&ModuleThreadMain));
    state->returned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    state->release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (state->functionModule && state->ownModule && state->returned && state->release)
        state->thread = CreateThread(nullptr, 0, ModuleThreadMain, state, 0, nullptr);
    if (!state->thread) {
        if (state->functionModule) FreeLibrary(state->functionModule);
        if (state->ownModule) FreeLibrary(state->ownModule);
        state->holders = 1;
        LetGo(state);
        delete thread;
        return nullptr;
    }
    thread->native_ = state;
    return thread;
}

namespace {

// A thread's end takes the loader lock. Outside it the thread ends on its own and is joined, so
// that nothing of it still runs once the owner goes on (under Wine a thread still ending while
// the process ends can hang the process's exit). Under it (an owner's unload) a join would never
// return: a thread that returned from its function, parked and holding nothing, is terminated
// instead and its library references are dropped here, nested in the loader's own call. A
// thread that does not return in time is let go and ends on its own.
void Release(ThreadState* state, bool wait) {
    if (!wait) {
        SetEvent(state->release);
    } else if (!LoaderLockHeldHere()) {
        SetEvent(state->release);
        WaitForSingleObject(state->thread, kFinishWaitMs);
    } else if (WaitForSingleObject(state->returned, kFinishWaitMs) == WAIT_OBJECT_0 &&
               TerminateThread(state->thread, 0)) {
        WaitForSingleObject(state->thread, kFinishWaitMs);
        FreeLibrary(state->functionModule);
        FreeLibrary(state->ownModule);
        LetGo(state);  // the share of the thread, which is gone
    } else {
        SetEvent(state->release);
    }
    LetGo(state);
}

}  // namespace

void ModuleThread::Finish() {
    if (native_) Release(static_cast<ThreadState*>(native_), true);
    delete this;
}

void ModuleThread::Abandon() {
    if (native_) Release(static_cast<ThreadState*>(native_), false);
    delete this;
}

// --- Process and environment ---------------------------------------------------------------------

std::string ExecutableDirectory() {
    std::vector<char> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::string();
        if (n < buffer.size()) {
            std::string path(buffer.data(), n);
            const size_t separator = path.find_last_of("\\/");
            if (separator == std::string::npos) return std::string();
            // A program in a drive's root keeps the separator: "C:" alone means the drive's
            // current directory.
            if (separator > 0 && path[separator - 1] == ':') return path.substr(0, separator + 1);
            return path.substr(0, separator);
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string();
}

void SetEnvironment(const char* name, const char* value) {
    if (!name || !*name) return;
    // An empty value removes the variable, as Windows cannot hold an empty one.
    _putenv_s(name, value ? value : "");
}

namespace {

// A file a child process inherits as one of its standard streams; closed here once it started.
struct InheritableFile {
    explicit InheritableFile(const std::string& path) {
        if (path.empty()) return;
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) handle = nullptr;
    }
    ~InheritableFile() {
        if (handle) CloseHandle(handle);
    }
    InheritableFile(const InheritableFile&) = delete;
    InheritableFile& operator=(const InheritableFile&) = delete;
    HANDLE handle = nullptr;
};

}  // namespace

struct BackgroundProcess {
    HANDLE process = nullptr;
    DWORD id = 0;
};

namespace {

// Starts the program, with the given token when there is one.
BackgroundProcess* Start(HANDLE token, const std::string& program, const std::string& arguments,
                         const ProcessOutputFiles& files, DWORD flags) {
    std::string commandLine = "\"" + program + "\"";
    if (!arguments.empty()) commandLine += " " + arguments;
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    const BOOL redirected = !files.output.empty() || !files.error.empty();
    InheritableFile output(files.output), error(files.error);
    if (redirected) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output.handle ? output.handle : GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = error.handle ? error.handle : GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION process = {};
    const BOOL started =
        !program.empty() &&
        (token ? CreateProcessAsUserA(token, nullptr, writable.data(), nullptr, nullptr, redirected, flags, nullptr,
                                      nullptr, &startup, &process)
               : CreateProcessA(nullptr, writable.data(), nullptr, nullptr, redirected, flags, nullptr, nullptr,
                                &startup, &process));
    if (!started) return nullptr;
    CloseHandle(process.hThread);
    return new BackgroundProcess{process.hProcess, process.dwProcessId};
}

// Waits as RunProcess promises and gives the process up.
int Wait(BackgroundProcess* started, unsigned timeoutMs) {
    if (!started) return -1;
    const DWORD waited = WaitForSingleObject(started->process, timeoutMs);
    int result = -1;
    if (waited == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(started->process, &code)) result = static_cast<int>(code);
    } else {
        TerminateProcess(started->process, 1);
        WaitForSingleObject(started->process, 5000);
        if (waited == WAIT_TIMEOUT) result = -2;
    }
    CloseHandle(started->process);
    delete started;
    return result;
}

int StartAndWait(HANDLE token, const std::string& program, const std::string& arguments, unsigned timeoutMs,
                 const ProcessOutputFiles& files) {
    return Wait(Start(token, program, arguments, files, 0), timeoutMs);
}

// The limited twin of an elevated token, or null when the token is not the full one of a pair.
HANDLE LimitedTwinToken() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    TOKEN_LINKED_TOKEN linked = {};
    DWORD returned = 0;
    const bool full = GetTokenInformation(token, TokenElevationType, &type, sizeof type, &returned) &&
                      type == TokenElevationTypeFull;
    const bool twin = full && GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &returned);
    CloseHandle(token);
    return twin ? linked.LinkedToken : nullptr;
}

}  // namespace

int RunProcess(const std::string& program, const std::string& arguments, unsigned timeoutMs) {
    return StartAndWait(nullptr, program, arguments, timeoutMs, {});
}

int RunProcessWithOutput(const std::string& program, const std::string& arguments, unsigned timeoutMs,
                         const ProcessOutputFiles& files) {
    return StartAndWait(nullptr, program, arguments, timeoutMs, files);
}

int RunProcessUnelevated(const std::string& program, const std::string& arguments, unsigned timeoutMs) {
    const HANDLE limited = LimitedTwinToken();
    if (!limited) return -3;
    const int result = StartAndWait(limited, program, arguments, timeoutMs, {});
    CloseHandle(limited);
    return result;
}

bool IsTerminal(FILE* stream) { return stream && _isatty(_fileno(stream)) != 0; }

BackgroundProcess* StartProcess(const std::string& program, const std::string& arguments,
                                const ProcessOutputFiles& files) {
    // A group of its own, so that a Ctrl-Break can be sent to it alone.
    return Start(nullptr, program, arguments, files, CREATE_NEW_PROCESS_GROUP);
}

bool InterruptProcess(BackgroundProcess* process) {
    return process && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process->id) != 0;
}

int WaitForProcess(BackgroundProcess* process, unsigned timeoutMs) { return Wait(process, timeoutMs); }

namespace {
void (*g_interruptHandler)() = nullptr;
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (g_interruptHandler) g_interruptHandler();
    return TRUE;
}
}  // namespace

void CatchInterrupt(void (*handler)()) {
    g_interruptHandler = handler;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace platform
