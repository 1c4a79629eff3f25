// support_win32.cpp - the support layer on Windows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <io.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/support/support.h"

namespace platform {

// --- Threads -------------------------------------------------------------------------------------

namespace {

HMODULE ReferenceModuleAt(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(address), &module)) {
        return nullptr;
    }
    return module;
}

// Shared by the thread and its owner; whichever lets go last frees it.
struct ThreadState {
    void (*function)(void*);
    void* argument;
    HMODULE functionModule;   // keeps the worker's code mapped
    HMODULE ownModule;        // keeps this trampoline mapped until the thread is gone
    HANDLE returned;          // set once the function returned: the thread then holds nothing
    HANDLE release;           // set by the owner: the thread may end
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

// "CreateProcessA(\"zikhost.exe\"): File not found (system error 2)".
std::string SystemFailure(const std::string& step, DWORD code) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = length > 0 && text ? std::string(text, length) : std::string();
    if (text) LocalFree(text);
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    return step + ": " + (words.empty() ? std::string("error") : words) + " (system error " + std::to_string(code) +
           ")";
}

// A program that ends by an exception ends with its code, a status of error severity; the ones
// a program is likely to end by, named.
std::string EndedBy(DWORD code) {
    if ((code & 0xC0000000u) != 0xC0000000u) return std::string();
    struct Known {
        DWORD code;
        const char* name;
    };
    static const Known known[] = {
        {0xC0000005u, "STATUS_ACCESS_VIOLATION"},       {0xC000001Du, "STATUS_ILLEGAL_INSTRUCTION"},
        {0xC0000094u, "STATUS_INTEGER_DIVIDE_BY_ZERO"}, {0xC00000FDu, "STATUS_STACK_OVERFLOW"},
        {0xC0000135u, "STATUS_DLL_NOT_FOUND"},          {0xC0000139u, "STATUS_ENTRYPOINT_NOT_FOUND"},
        {0xC000013Au, "STATUS_CONTROL_C_EXIT"},         {0xC0000142u, "STATUS_DLL_INIT_FAILED"},
        {0xC0000374u, "STATUS_HEAP_CORRUPTION"},        {0xC0000409u, "STATUS_STACK_BUFFER_OVERRUN"},
    };
    char hex[16];
    (void)std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    std::string reason = std::string("ended by exception ") + hex;
    for (const Known& k : known)
        if (k.code == code) reason += std::string(" (") + k.name + ")";
    return reason;
}

// A file a child process inherits as one of its standard streams; closed here once it started.
struct InheritableFile {
    explicit InheritableFile(const std::string& path) {
        if (path.empty()) return;
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            handle = nullptr;
            failure = SystemFailure("CreateFileA(\"" + path + "\")", GetLastError());
        }
    }
    ~InheritableFile() {
        if (handle) CloseHandle(handle);
    }
    InheritableFile(const InheritableFile&) = delete;
    InheritableFile& operator=(const InheritableFile&) = delete;
    HANDLE handle = nullptr;
    std::string failure;  // why a file asked for could not be made
};

}  // namespace

struct BackgroundProcess {
    HANDLE process = nullptr;
    DWORD id = 0;
};

namespace {

// Starts the program, with the given token when there is one; null and the reason in *failure
// when it did not start.
BackgroundProcess* Start(HANDLE token, const std::string& program, const std::string& arguments,
                         const ProcessOutputFiles& files, DWORD flags, std::string* failure) {
    auto fail = [failure](std::string reason) -> BackgroundProcess* {
        if (failure) *failure = std::move(reason);
        return nullptr;
    };
    if (program.empty()) return fail("no program to start");
    std::string commandLine = "\"" + program + "\"";
    if (!arguments.empty()) commandLine += " " + arguments;
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    const BOOL redirected = !files.output.empty() || !files.error.empty();
    InheritableFile output(files.output), error(files.error);
    // A file that could not be made would leave the program writing into this process's stream.
    if (!output.failure.empty()) return fail(output.failure);
    if (!error.failure.empty()) return fail(error.failure);
    if (redirected) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output.handle ? output.handle : GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = error.handle ? error.handle : GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION process = {};
    const BOOL started = token ? CreateProcessAsUserA(token, nullptr, writable.data(), nullptr, nullptr, redirected,
                                                      flags, nullptr, nullptr, &startup, &process)
                               : CreateProcessA(nullptr, writable.data(), nullptr, nullptr, redirected, flags, nullptr,
                                                nullptr, &startup, &process);
    if (!started) {
        const DWORD code = GetLastError();
        return fail(SystemFailure(
            std::string(token ? "CreateProcessAsUserA" : "CreateProcessA") + "(\"" + program + "\")", code));
    }
    CloseHandle(process.hThread);
    return new BackgroundProcess{process.hProcess, process.dwProcessId};
}

// Waits as RunProcess promises and gives the process up.
ProcessResult Wait(BackgroundProcess* started, unsigned timeoutMs) {
    if (!started) return {-1, "no process to wait for: it was not started"};
    ProcessResult result;
    const DWORD waited = WaitForSingleObject(started->process, timeoutMs);
    if (waited == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(started->process, &code)) {
            result = {static_cast<int>(code), EndedBy(code)};
        } else {
            result = {-1, SystemFailure("GetExitCodeProcess", GetLastError())};
        }
    } else {
        const DWORD waitError = GetLastError();
        if (waited == WAIT_TIMEOUT) {
            result = {-2, "stopped at its time-out of " + std::to_string(timeoutMs) + " ms"};
        } else if (waited == WAIT_FAILED) {
            result = {-1, SystemFailure("WaitForSingleObject", waitError)};
        } else {
            result = {-1, "WaitForSingleObject: unexpected result " + std::to_string(waited)};
        }
        if (!TerminateProcess(started->process, 1)) {
            result.reason += "; " + SystemFailure("TerminateProcess", GetLastError());
        } else if (WaitForSingleObject(started->process, 5000) != WAIT_OBJECT_0) {
            result.reason += "; it did not end within 5 s of TerminateProcess";
        }
    }
    CloseHandle(started->process);
    delete started;
    return result;
}

ProcessResult StartAndWait(HANDLE token, const std::string& program, const std::string& arguments, unsigned timeoutMs,
                           const ProcessOutputFiles& files) {
    std::string failure;
    BackgroundProcess* started = Start(token, program, arguments, files, 0, &failure);
    if (!started) return {-1, failure};
    return Wait(started, timeoutMs);
}

// The limited twin of an elevated token, or null when the token is not the full one of a pair.
HANDLE LimitedTwinToken() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    TOKEN_LINKED_TOKEN linked = {};
    DWORD returned = 0;
    const bool full =
        GetTokenInformation(token, TokenElevationType, &type, sizeof type, &returned) && type == TokenElevationTypeFull;
    const bool twin = full && GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &returned);
    CloseHandle(token);
    return twin ? linked.LinkedToken : nullptr;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::string& arguments, unsigned timeoutMs) {
    return StartAndWait(nullptr, program, arguments, timeoutMs, {});
}

ProcessResult RunProcessWithOutput(const std::string& program, const std::string& arguments, unsigned timeoutMs,
                                   const ProcessOutputFiles& files) {
    return StartAndWait(nullptr, program, arguments, timeoutMs, files);
}

ProcessResult RunProcessUnelevated(const std::string& program, const std::string& arguments, unsigned timeoutMs) {
    const HANDLE limited = LimitedTwinToken();
    if (!limited) return {-3, "this process is not elevated or has no limited twin: there is no elevation to drop"};
    ProcessResult result = StartAndWait(limited, program, arguments, timeoutMs, {});
    CloseHandle(limited);
    return result;
}

bool IsTerminal(FILE* stream) { return stream && _isatty(_fileno(stream)) != 0; }

BackgroundProcess* StartProcess(const std::string& program, const std::string& arguments,
                                const ProcessOutputFiles& files, std::string* failure) {
    // A group of its own, so that a Ctrl-Break can be sent to it alone.
    return Start(nullptr, program, arguments, files, CREATE_NEW_PROCESS_GROUP, failure);
}

bool InterruptProcess(BackgroundProcess* process) {
    return process && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process->id) != 0;
}

ProcessResult WaitForProcess(BackgroundProcess* process, unsigned timeoutMs) { return Wait(process, timeoutMs); }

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
