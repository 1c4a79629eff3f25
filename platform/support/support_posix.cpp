// support_posix.cpp - the support layer on Linux and other POSIX systems.
#include "platform/support/support.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace platform {

// --- Threads -------------------------------------------------------------------------------------
// As on Windows, the worker holds a reference on the library of its function (and on the one of
// this code), so an owner may unload the library while the worker still runs. The reference must
// be dropped once no code of that library is left on the thread's stack.
//
// Normally Finish does it: once the function has returned, the thread hands its references over
// and ends without touching the loader; Finish joins it and drops them itself. A thread dropping
// its own last reference while the process ends would run the library's finalisers beside the
// exit's (seen as a crash in __cxa_finalize). Only a thread its owner gave up on (Abandon, a
// thread that finishes itself, a function that does not return in time) keeps them: the C
// library drops them, calling dlclose as the destructor of a thread-specific value when the
// thread has ended.

namespace {

using KeyDestructor = void (*)(void*);

// dlclose returns an int that the C library ignores; the calling conventions agree on that.
KeyDestructor DlcloseAsDestructor() {
    int (*close)(void*) = &dlclose;
    KeyDestructor destructor = nullptr;
    static_assert(sizeof destructor == sizeof close, "function pointers differ in size");
    std::memcpy(&destructor, &close, sizeof destructor);
    return destructor;
}

// One key per reference a thread holds. They live as long as this copy of the code is mapped:
// it is only unmapped when no thread holds a reference any more.
struct ReleaseKeys {
    pthread_key_t functionModule{};
    pthread_key_t ownModule{};
    bool ready = false;

    ReleaseKeys() {
        if (pthread_key_create(&functionModule, DlcloseAsDestructor()) != 0) return;
        if (pthread_key_create(&ownModule, DlcloseAsDestructor()) != 0) {
            pthread_key_delete(functionModule);
            return;
        }
        ready = true;
    }
    ~ReleaseKeys() {
        if (!ready) return;
        pthread_key_delete(functionModule);
        pthread_key_delete(ownModule);
    }
} g_releaseKeys;

// A new reference on the library that holds the address; null for the main program, which never
// goes away, or when it cannot be had.
void* ReferenceModuleAt(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return nullptr;
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

// Shared by the worker and its ModuleThread; whichever lets go last deletes it.
struct ThreadState {
    ThreadState(void (*f)(void*), void* a) : function(f), argument(a) {}

    void (*function)(void*);
    void* argument;
    void* functionModule = nullptr;
    void* ownModule = nullptr;
    pthread_t thread{};
    std::mutex lock;
    std::condition_variable returnedChanged;
    bool returned = false;
    bool abandoned = false;  // Finish let the thread go without joining it
    std::atomic<int> holders{2};
};

void LetGo(ThreadState* state) {
    if (state->holders.fetch_sub(1) == 1) delete state;
}

void* ModuleThreadMain(void* parameter) {
    auto* state = static_cast<ThreadState*>(parameter);
    // Should handing a reference over fail, it stays taken: a library kept for good is harmless,
    // one unmapped under a running thread is not.
    if (state->functionModule) pthread_setspecific(g_releaseKeys.functionModule, state->functionModule);
    if (state->ownModule) pthread_setspecific(g_releaseKeys.ownModule, state->ownModule);
    state->function(state->argument);
    {
        std::lock_guard<std::mutex> guard(state->lock);
        if (!state->abandoned) {
            // The owner's Finish takes the references over once this thread has ended.
            pthread_setspecific(g_releaseKeys.functionModule, nullptr);
            pthread_setspecific(g_releaseKeys.ownModule, nullptr);
        }
        state->returned = true;
    }
    state->returnedChanged.notify_all();
    LetGo(state);
    return nullptr;
}

// Finish waits this long for the function to return before it gives the thread up as Windows does.
constexpr auto kFinishWait = std::chrono::seconds(30);

}  // namespace

ModuleThread* ModuleThread::Start(void (*function)(void*), void* argument) {
    if (!function) return nullptr;
    auto* thread = new (std::nothrow) ModuleThread();
    auto* state = new (std::nothrow) ThreadState(function, argument);
    if (!thread || !state) {
        delete thread;
        delete state;
        return nullptr;
    }
    if (g_releaseKeys.ready) {
        state->functionModule = ReferenceModuleAt(reinterpret_cast<const void*>(function));
        state->ownModule = ReferenceModuleAt(reinterpret_cast<const void*>(&ModuleThreadMain));
    }
    if (pthread_create(&state->thread, nullptr, ModuleThreadMain, state) != 0) {
        if (state->functionModule) dlclose(state->functionModule);
        if (state->ownModule) dlclose(state->ownModule);
        delete state;
        delete thread;
        return nullptr;
    }
    thread->native_ = state;
    return thread;
}

namespace {

// Ends the owner's hold on the thread. A thread that has returned handed its references over:
// it ends without the loader, so the join cannot wait on the loader lock that a caller in a
// library's destructor may hold, and the caller's own reference keeps this code mapped while
// the references are dropped. Any other thread is let go and drops them itself as it ends.
void Release(ThreadState* state, bool waitForReturn) {
    bool joinable = false;
    {
        std::unique_lock<std::mutex> guard(state->lock);
        if (waitForReturn && !pthread_equal(state->thread, pthread_self()))
            state->returnedChanged.wait_for(guard, kFinishWait, [state] { return state->returned; });
        joinable = state->returned && !state->abandoned;
        state->abandoned = !joinable;
    }
    if (joinable) {
        pthread_join(state->thread, nullptr);
        if (state->functionModule) dlclose(state->functionModule);
        if (state->ownModule) dlclose(state->ownModule);
    } else {
        pthread_detach(state->thread);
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
    const std::string path = ProcessImagePath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void SetEnvironment(const char* name, const char* value) {
    if (!name || !*name) return;
    // NOLINTBEGIN(concurrency-mt-unsafe): tests and tools change the environment between sessions,
    // before the libraries that read it start threads of their own.
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
    // NOLINTEND(concurrency-mt-unsafe)
}

namespace {

// The program and its arguments, split at blanks, as a program's argv.
class ArgumentVector {
public:
    ArgumentVector(const std::string& program, const std::string& arguments) : words_{program} {
        size_t pos = 0;
        while (pos < arguments.size()) {
            const size_t start = arguments.find_first_not_of(" \t", pos);
            if (start == std::string::npos) break;
            const size_t end = std::min(arguments.find_first_of(" \t", start), arguments.size());
            words_.push_back(arguments.substr(start, end - start));
            pos = end;
        }
        for (std::string& w : words_) argv_.push_back(&w[0]);
        argv_.push_back(nullptr);
    }
    char** get() { return argv_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

// "posix_spawnp(\"zikhost\"): No such file or directory (errno 2)".
std::string SystemFailure(const std::string& step, int error) {
    return step + ": " + std::generic_category().message(error) + " (errno " + std::to_string(error) + ")";
}

// The signals a program is likely to end by, named; null for another.
const char* SignalName(int signal) {
    switch (signal) {
        case SIGABRT: return "SIGABRT";
        case SIGALRM: return "SIGALRM";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGHUP: return "SIGHUP";
        case SIGILL: return "SIGILL";
        case SIGINT: return "SIGINT";
        case SIGKILL: return "SIGKILL";
        case SIGPIPE: return "SIGPIPE";
        case SIGQUIT: return "SIGQUIT";
        case SIGSEGV: return "SIGSEGV";
        case SIGSYS: return "SIGSYS";
        case SIGTERM: return "SIGTERM";
        case SIGTRAP: return "SIGTRAP";
        default: return nullptr;
    }
}

// What a status from waitpid says: the exit code, or 128 + the signal that ended the program.
ProcessResult Ended(int status) {
    if (WIFEXITED(status)) return {WEXITSTATUS(status), std::string()};
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = SignalName(signal);
        return {128 + signal,
                "ended by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string())};
    }
    return {-1, "waitpid: status " + std::to_string(status) + " is neither an exit nor a signal"};
}

// Waits for a started child as RunProcess promises.
ProcessResult WaitForChild(pid_t pid, unsigned timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return Ended(status);
        // ECHILD: someone else reaped it (SIGCHLD ignored does that).
        if (done < 0 && errno != EINTR) return {-1, SystemFailure("waitpid", errno)};
        if (std::chrono::steady_clock::now() >= deadline) break;
        SleepMilliseconds(2);
    }
    kill(pid, SIGKILL);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (waitpid(pid, &status, 0) == pid || errno != EINTR) break;
    }
    return {-2, "stopped at its time-out of " + std::to_string(timeoutMs) + " ms"};
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::string& arguments, unsigned timeoutMs) {
    return RunProcessWithOutput(program, arguments, timeoutMs, {});
}

struct BackgroundProcess {
    pid_t pid = 0;
};

BackgroundProcess* StartProcess(const std::string& program, const std::string& arguments,
                                const ProcessOutputFiles& files, std::string* failure) {
    auto fail = [failure](std::string reason) -> BackgroundProcess* {
        if (failure) *failure = std::move(reason);
        return nullptr;
    };
    if (program.empty()) return fail("no program to start");
    ArgumentVector argv(program, arguments);
    posix_spawn_file_actions_t actions;
    int error = posix_spawn_file_actions_init(&actions);
    if (error != 0) return fail(SystemFailure("posix_spawn_file_actions_init", error));
    const int outputFlags = O_WRONLY | O_CREAT | O_TRUNC;
    if (!files.output.empty())
        error = posix_spawn_file_actions_addopen(&actions, 1, files.output.c_str(), outputFlags, 0644);
    if (error == 0 && !files.error.empty())
        error = posix_spawn_file_actions_addopen(&actions, 2, files.error.c_str(), outputFlags, 0644);
    std::string step = "posix_spawn_file_actions_addopen";
    pid_t pid = 0;
    if (error == 0) {
        // posix_spawnp searches PATH for a bare name, as CreateProcessA does. The C library
        // reports a failed open of an output file or a failed exec as its result.
        step = "posix_spawnp(\"" + program + "\")";
        error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.get(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return fail(SystemFailure(step, error));
    return new BackgroundProcess{pid};
}

bool InterruptProcess(BackgroundProcess* process) { return process && kill(process->pid, SIGINT) == 0; }

ProcessResult WaitForProcess(BackgroundProcess* process, unsigned timeoutMs) {
    if (!process) return {-1, "no process to wait for: it was not started"};
    ProcessResult result = WaitForChild(process->pid, timeoutMs);
    delete process;
    return result;
}

ProcessResult RunProcessWithOutput(const std::string& program, const std::string& arguments, unsigned timeoutMs,
                                   const ProcessOutputFiles& files) {
    std::string failure;
    BackgroundProcess* process = StartProcess(program, arguments, files, &failure);
    if (!process) return {-1, failure};
    return WaitForProcess(process, timeoutMs);
}

ProcessResult RunProcessUnelevated(const std::string& program, const std::string& arguments, unsigned timeoutMs) {
    if (geteuid() != 0) return {-3, "this process does not run as root: there is no elevation to drop"};
    if (program.empty()) return {-1, "no program to start"};
    uid_t uid = 65534;
    gid_t gid = 65534;
    passwd entry{};
    passwd* nobody = nullptr;
    char strings[1024];
    if (getpwnam_r("nobody", &entry, strings, sizeof strings, &nobody) == 0 && nobody) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    ArgumentVector argv(program, arguments);
    const char* file = program.c_str();
    // The child reports the step that failed and its errno through a pipe that its exec closes:
    // nothing read means the program runs.
    int report[2];
    if (pipe(report) != 0) return {-1, SystemFailure("pipe", errno)};
    if (fcntl(report[0], F_SETFD, FD_CLOEXEC) != 0 || fcntl(report[1], F_SETFD, FD_CLOEXEC) != 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return {-1, SystemFailure("fcntl", error)};
    }
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return {-1, SystemFailure("fork", error)};
    }
    if (pid == 0) {
        // Only system calls between fork and exec: the parent may have other threads.
        close(report[0]);
        int failed[2] = {0, 0};
        if (setgroups(0, nullptr) != 0) {
            failed[0] = 1;
        } else if (setgid(gid) != 0) {
            failed[0] = 2;
        } else if (setuid(uid) != 0) {
            failed[0] = 3;
        } else {
            execvp(file, argv.get());
            failed[0] = 4;
        }
        failed[1] = errno;
        const ssize_t written = write(report[1], failed, sizeof failed);
        (void)written;  // the parent then sees an exit code of 127 without a reason
        _exit(127);
    }
    close(report[1]);
    int failed[2] = {0, 0};
    ssize_t got = 0;
    do {
        got = read(report[0], failed, sizeof failed);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    ProcessResult result = WaitForChild(pid, timeoutMs);
    if (got == static_cast<ssize_t>(sizeof failed)) {
        static const char* const steps[] = {"", "setgroups", "setgid", "setuid", "execvp"};
        const int step = failed[0] >= 1 && failed[0] <= 4 ? failed[0] : 4;
        std::string name = steps[step];
        if (step == 4) name += "(\"" + program + "\")";
        return {-1, SystemFailure(name, failed[1])};
    }
    return result;
}

bool IsTerminal(FILE* stream) { return stream && isatty(fileno(stream)) == 1; }

namespace {
void (*g_interruptHandler)() = nullptr;
void OnInterruptSignal(int) {
    if (g_interruptHandler) g_interruptHandler();
}
}  // namespace

void CatchInterrupt(void (*handler)()) {
    g_interruptHandler = handler;
    struct sigaction action = {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    // Calls that the signal interrupts go on: the program looks at its flag when they return.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace platform
