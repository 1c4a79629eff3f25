// adapter_log.cpp - trace log: registry switch, file under the public documents folder, entry prefix.
#include "diag/adapter_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace adapter {

namespace {

const char* const kSwitchKey = "SOFTWARE\\velmira\\ZIK\\AdapterKorvex";
const char* const kSwitchValue = "EnableLog";
const char* const kVendorFolder = "Quellin Imaging";
const char* const kAdapterFolder = "AdapterKorvex";
const char* const kLogFileName = "VelmiraAdapterKorvex.log";
constexpr size_t kMessageBufferSize = 1024;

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

std::unique_lock<std::mutex> LockStream() {
    std::unique_lock<std::mutex> lock(g_logLock, std::defer_lock);
    if (!g_processEnding.load(std::memory_order_relaxed)) lock.lock();
    return lock;
}

FILE* ReplaceStream(FILE* stream) {
    std::unique_lock<std::mutex> lock = LockStream();
    FILE* previous = g_logStream;
    g_logStream = stream;
    g_logOpen.store(stream != nullptr, std::memory_order_relaxed);
    return previous;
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

    std::string documents;
    if (platform::CommonDocumentsFolder(documents) < 0) return;

    const std::filesystem::path folder = std::filesystem::path(documents) / kVendorFolder / kAdapterFolder;
    std::filesystem::create_directories(folder);  // throws; the host entry turns that into a failed call

    const std::filesystem::path file = folder / kLogFileName;
    FILE* previous = ReplaceStream(platform::OpenSharedTextFile(file.string().c_str()));
    // A second initialisation without a shutdown between them: the earlier stream is not needed any more.
    // every entry was flushed as it was written: a failed close loses nothing
    if (previous) (void)std::fclose(previous);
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
    if (!g_logStream) return;
    // A log that cannot be written has nowhere to say so.
    (void)std::fputs(prefix, g_logStream);
    (void)std::fputs(message, g_logStream);  // never a format again: a percent sign in the message stays as it is
    (void)std::fflush(g_logStream);
}

void CloseLog() {
    FILE* stream = ReplaceStream(nullptr);
    // every entry was flushed as it was written: a failed close loses nothing
    if (stream) (void)std::fclose(stream);
}

void LogAtProcessEnd() { g_processEnding.store(true, std::memory_order_relaxed); }

}  // namespace adapter
