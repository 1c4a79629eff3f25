// glib_message_guard.cpp - GLib's warnings and critical messages as test failures.
#include "tests/aravis/glib_message_guard.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <vector>

namespace fakecam {

namespace {

constexpr int kRecordedLevels = G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR;

std::mutex messagesMutex;
std::vector<std::string> messages;  // not yet reported

// Runs on whichever thread logs: Aravis's stream and heartbeat threads as well as the test's.
void Record(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    g_log_default_handler(domain, level, message, nullptr);
    std::lock_guard<std::mutex> lock(messagesMutex);
    messages.push_back(std::string(domain ? domain : "(no domain)") + ": " + (message ? message : ""));
}

}  // namespace

void RecordGlibWarnings() {
    // Messages of a domain without a handler of its own go to the default handler.
    g_log_set_default_handler(
        [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
            if (level & kRecordedLevels)
                Record(domain, level, message, data);
            else
                g_log_default_handler(domain, level, message, data);
        },
        nullptr);
}

bool ExpectNoGlibWarnings() {
    std::vector<std::string> recorded;
    {
        std::lock_guard<std::mutex> lock(messagesMutex);
        recorded.swap(messages);
    }
    if (recorded.empty()) return true;
    std::string all;
    for (const std::string& message : recorded) all += "\n  " + message;
    ADD_FAILURE() << recorded.size() << " GLib message(s):" << all;
    return false;
}

std::string GlibWarningLines(const std::string& output) {
    std::istringstream in(output);
    std::string found;
    for (std::string line; std::getline(in, line);) {
        for (const char* mark : {"WARNING **", "CRITICAL **", "ERROR **"}) {
            if (line.find(mark) != std::string::npos) {
                found += line + "\n";
                break;
            }
        }
    }
    return found;
}

}  // namespace fakecam
