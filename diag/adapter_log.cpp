// adapter_log.cpp - trace log: registry switch, file under the public documents folder, entry prefix.
#include "diag/adapter_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace {

const char* const kSwitchKey = "SOFTWARE\\velmira\\ZIK\\AdapterKorvex";
const char* const kSwitchValue = "EnableLog";
const char* const kVendorFolder = "Quellin Imaging";
const char* const kAdapterFolder = "AdapterKorvex";
const char* const kLogFileName = "VelmiraAdapterKorvex.log";
constexpr size_t kMessageBufferSize = 1024;

// Written by InitLog and CloseLog under the API mutex, read by every thread that logs.
std::atomic<FILE*> g_logStream{nullptr};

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
    FILE* previous = g_logStream.exchange(platform::OpenSharedTextFile(file.string().c_str()));
    // A second initialisation without a shutdown between them: the earlier stream is not needed any more.
    if (previous) std::fclose(previous);
}

void AdapterLog(unsigned line, const char* format, ...) {
    char message[kMessageBufferSize];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(message, sizeof message, format, arguments);  // longer messages are cut
    va_end(arguments);
    if (length < 0) return;

    FILE* stream = g_logStream.load();
    if (!stream) return;

    const platform::LocalTime now = platform::GetLocalTimeOfDay();
    std::fprintf(stream, "[%02d:%02d:%02d:%03d L%05u] ", now.hour, now.minute, now.second, now.millisecond, line);
    std::fputs(message, stream);  // never a format again: a percent sign in the message stays as it is
    std::fflush(stream);
}

void CloseLog() {
    FILE* stream = g_logStream.exchange(nullptr);
    if (stream) std::fclose(stream);
}
