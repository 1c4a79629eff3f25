// adapter_log.cpp - trace log: registry switch, file under the public documents folder, entry prefix.
#include "diag/adapter_log.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace adapter {

namespace {

const char* const kSwitchKey = "SOFTWARE\\velmira\\ZIK\\AdapterKorvex";
const char* const kSwitchValue = "EnableLog";
const char* const kVendorFolder = "Quellin Imaging";
const char* const kAdapterFolder = "AdapterKorvex";
const char* const kLogFileName = "VelmiraAdapterKorvex.log";
constexpr size_t kMessageBufferSize = 1024;
// The log's size limit: with two lines a frame the log of a camera at its full rate would fill a
// disk within days. Entries that would take the file past it are not written; one last line says
// so, and the next start for channel 0 empties the file as every start does.
constexpr uint64_t kLogLimitBytes = uint64_t{1} << 30;
// A lower limit, for tests that must see the log reach its limit; a higher one is not taken.
const char* const kLogLimitVariable = "VELMIRA_LOG_LIMIT";

// Host threads and the SDK's delivery thread log while another host thread may open or close the
// log. The lock guards the stream alone and is never held around anything else, so it cannot
// take part in a deadlock.
std::mutex g_logLock;
FILE* g_logStream = nullptr;
// Whether a stream is open, readable without the lock: with the log off an entry costs nothing
// but this look (the frame path logs on every frame). Written under the lock with the stream.
std::atomic<bool> g_logOpen{false};
// Set at process end, when other threads may have been stopped while holding the lock.
std::atomic<bool> g_processEnding{false};
// What the open file holds, counted as stored (a line end may take two bytes), its limit, and
// whether the last line has been written. Guarded by the lock, with the stream.
uint64_t g_logBytes = 0;
uint64_t g_logLimit = kLogLimitBytes;
bool g_logStopped = false;

std::unique_lock<std::mutex> LockStream() {
    std::unique_lock<std::mutex> lock(g_logLock, std::defer_lock);
    if (!g_processEnding.load(std::memory_order_relaxed)) lock.lock();
    return lock;
}

FILE* ReplaceStream(FILE* stream, uint64_t limit = kLogLimitBytes) {
    std::unique_lock<std::mutex> lock = LockStream();
    FILE* previous = g_logStream;
    g_logStream = stream;
    g_logBytes = 0;
    g_logLimit = limit;
    g_logStopped = false;
    g_logOpen.store(stream != nullptr, std::memory_order_relaxed);
    return previous;
}

void CloseStream(FILE* stream) {
    // every entry was flushed as it was written: a failed close loses nothing
    if (stream) (void)std::fclose(stream);
}

uint64_t LogLimit() {
    const char* text = std::getenv(kLogLimitVariable);
    if (!text || !*text) return kLogLimitBytes;
    char* end = nullptr;
    const unsigned long long limit = std::strtoull(text, &end, 10);
    if (*end != '\0' || limit == 0 || limit > kLogLimitBytes) return kLogLimitBytes;
    return limit;
}

// The bytes a text takes in the file: a text-mode stream may store each line end as two.
uint64_t StoredSize(const char* text) {
    uint64_t size = 0;
    for (; *text; ++text) size += *text == '\n' ? 2 : 1;
    return size;
}

// A log that cannot be written is a log that is off: the adapter goes on as with the log switched
// off, and whoever watches the debugger's output is told once, at this start.
void SayLogIsOff(const std::string& what, const std::string& reason) {
    char line[kMessageBufferSize];
    // A line cut to the buffer still says what matters first.
    (void)std::snprintf(line, sizeof line, "VelmiraAdapterKorvex: the log is off: %s (%s)\n", what.c_str(),
                        reason.c_str());
    platform::DebugOutput(line);
}

// Opens the log afresh; every way it can fail leaves the log off.
void OpenLog() {
    std::string documents;
    if (platform::CommonDocumentsFolder(documents) < 0) return;

    const std::filesystem::path folder = std::filesystem::path(documents) / kVendorFolder / kAdapterFolder;
    std::error_code created;
    std::filesystem::create_directories(folder, created);
    if (created) {
        CloseStream(ReplaceStream(nullptr));
        SayLogIsOff("cannot create the folder " + folder.string(), created.message());
        return;
    }

    const std::filesystem::path file = folder / kLogFileName;
    FILE* stream = platform::OpenSharedTextFile(file.string().c_str());
    const int openError = errno;
    // A second initialisation without a shutdown between them: the earlier stream is not needed any more.
    CloseStream(ReplaceStream(stream, LogLimit()));
    if (!stream) SayLogIsOff("cannot open the file " + file.string(), std::generic_category().message(openError));
}

// Reads the registry switch; a missing key means the log is on.
bool LogIsEnabled() {
    platform::RegistryKey* key = nullptr;
    long openStatus = platform::RegistryOpen(kSwitchKey, &key);
    if (openStatus != platform::kErrorSuccess) {
        AdapterLog(__LINE__, "%s: Error while accessing registry. %d\n", "InitLog", static_cast<int>(openStatus));
        return true;
    }
    uint32_t value = 0;
    uint32_t size = sizeof value;
    long readStatus = platform::RegistryQueryValue(key, kSwitchValue, &value, &size);
    bool enabled = readStatus == platform::kErrorSuccess && value != 0;
    if (!enabled)
        AdapterLog(__LINE__, "%s: Error while accessing registry. %d %d\n", "InitLog", static_cast<int>(readStatus),
                   static_cast<int32_t>(value));
    platform::RegistryClose(key);
    return enabled;
}

}  // namespace

void InitLog() {
    if (!LogIsEnabled()) return;
    try {
        OpenLog();
    } catch (const std::exception& failure) {
        // A path the file-system library cannot form or convert, or no memory for it.
        CloseStream(ReplaceStream(nullptr));
        SayLogIsOff("cannot form its path", failure.what());
    }
}

void AdapterLog(unsigned line, const char* format, ...) {
    // A log opened or closed meanwhile by another thread is checked again under the lock.
    if (!g_logOpen.load(std::memory_order_relaxed)) return;
    char message[kMessageBufferSize];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(message, sizeof message, format, arguments);  // longer messages are cut
    va_end(arguments);
    if (length < 0) return;
    // A cut message keeps the line end its format asked for, so the next entry starts a line of
    // its own; a message meant to end without one (the elevation failures) stays without.
    const size_t formatLength = std::strlen(format);
    if (static_cast<size_t>(length) >= sizeof message && formatLength > 0 && format[formatLength - 1] == '\n')
        message[sizeof message - 2] = '\n';

    const platform::LocalTime now = platform::GetLocalTimeOfDay();
    char prefix[32];
    // Each field is cut to its width: the prefix fits.
    (void)std::snprintf(prefix, sizeof prefix, "[%02d:%02d:%02d:%03d L%05u] ", now.hour % 100, now.minute % 100,
                        now.second % 100, now.millisecond % 1000, line);

    std::unique_lock<std::mutex> lock = LockStream();
    if (!g_logStream || g_logStopped) return;
    const uint64_t size = StoredSize(prefix) + StoredSize(message);
    if (g_logBytes + size > g_logLimit) {
        // The last line: the limit is named, and nothing is written after it until the next start.
        char last[160];
        (void)std::snprintf(last, sizeof last,
                            "AdapterLog: INFO: the log stopped at its limit of %llu bytes; the next start for "
                            "channel 0 empties it and writes it again.\n",
                            static_cast<unsigned long long>(g_logLimit));
        (void)std::fputs(prefix, g_logStream);
        (void)std::fputs(last, g_logStream);
        (void)std::fflush(g_logStream);
        g_logStopped = true;
        return;
    }
    g_logBytes += size;
    // A log that cannot be written has nowhere to say so.
    (void)std::fputs(prefix, g_logStream);
    (void)std::fputs(message, g_logStream);  // never a format again: a percent sign in the message stays as it is
    (void)std::fflush(g_logStream);
}

void CloseLog() { CloseStream(ReplaceStream(nullptr)); }

void LogAtProcessEnd() { g_processEnding.store(true, std::memory_order_relaxed); }

}  // namespace adapter
