// sim_journal.cpp - in-memory journal with an optional file copy.
#include "sim/frame/sim_journal.h"

#include "sim/frame/sim_immortal.h"
#include "sim/frame/sim_lock.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace kvxsim {

void Args::Separate() {
    if (!text_.empty()) text_ += ", ";
}

Args& Args::Text(const char* text) { return Text(text, static_cast<size_t>(-1)); }

Args& Args::Text(const char* text, size_t maxLength) {
    Separate();
    if (text == nullptr) {
        text_ += "null";
        return *this;
    }
    // Escaped so that one call stays one line whatever the caller passed.
    text_ += '"';
    for (size_t i = 0; i < maxLength && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            text_ += '\\';
            text_ += static_cast<char>(c);
        } else if (c == '\n') {
            text_ += "\\n";
        } else if (c == '\r') {
            text_ += "\\r";
        } else if (c < 0x20) {
            char hex[8];
            (void)std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text_ += hex;
        } else {
            text_ += static_cast<char>(c);
        }
    }
    text_ += '"';
    return *this;
}

Args& Args::Int(int64_t value) {
    Separate();
    char number[32];
    (void)std::snprintf(number, sizeof number, "%" PRId64, value);
    text_ += number;
    return *this;
}

Args& Args::UInt(uint64_t value) {
    Separate();
    char number[32];
    (void)std::snprintf(number, sizeof number, "%" PRIu64, value);
    text_ += number;
    return *this;
}

Args& Args::Double(double value) {
    Separate();
    char number[64];
    (void)std::snprintf(number, sizeof number, "%g", value);
    text_ += number;
    return *this;
}

Args& Args::Bool(int value) {
    Separate();
    text_ += value != 0 ? '1' : '0';
    return *this;
}

Args& Args::Pointer(const void* pointer) {
    Separate();
    text_ += pointer != nullptr ? "ptr" : "null";
    return *this;
}

Args& Args::Symbol(const std::string& symbol) {
    Separate();
    text_ += symbol;
    return *this;
}

struct Journal::Lines {
    ExitSafeMutex mutex;
    std::deque<std::string> lines;  // each with its '\n'
    size_t length = 0;
    // The file copy: opened once per path named by KVXSIM_JOURNAL, flushed after every line.
    std::string filePath;
    FILE* file = nullptr;
    bool fileFailed = false;  // a write to the file failed and was said
};

Journal& Journal::Get() {
    // Never destroyed: calls still arrive from exit handlers after static destruction.
    static Journal* const journal = [] {
        auto* created = Immortal(new Journal);
        created->lines_ = new Lines;
        return created;
    }();
    return *journal;
}

void Journal::Record(const char* entry, const Args& args, int32_t status) {
    std::string line = entry;
    line += '(';
    line += args.str();
    line += ") -> ";
    line += std::to_string(status);
    line += '\n';
    Append(std::move(line));
}

void Journal::RecordVoid(const char* entry, const Args& args) {
    std::string line = entry;
    line += '(';
    line += args.str();
    line += ")\n";
    Append(std::move(line));
}

void Journal::Append(std::string line) {
    ExitSafeLock lock(lines_->mutex);
    WriteToFile(line);
    lines_->length += line.size();
    lines_->lines.push_back(std::move(line));
    while (lines_->lines.size() > kMaxLines) {
        lines_->length -= lines_->lines.front().size();
        lines_->lines.pop_front();
    }
}

void Journal::WriteToFile(const std::string& line) {
    // The frame delivery thread records every frame: the file stays open, and each line is
    // flushed so that nothing stays buffered when the process ends abruptly and a parent
    // process can read the file at once.
    const char* path = std::getenv("KVXSIM_JOURNAL");
    const std::string wanted = path != nullptr ? path : "";
    if (wanted != lines_->filePath) {
        if (lines_->file) (void)std::fclose(lines_->file);  // every line was flushed as it was written
        lines_->file = wanted.empty() ? nullptr : std::fopen(wanted.c_str(), "ab");
        lines_->filePath = wanted;
        lines_->fileFailed = false;
    }
    if (!lines_->file) return;
    const bool written = std::fwrite(line.data(), 1, line.size(), lines_->file) == line.size();
    // A reader of the file would otherwise see a journal that merely ends early: said once per file.
    if ((std::fflush(lines_->file) != 0 || !written) && !lines_->fileFailed) {
        lines_->fileFailed = true;
        (void)std::fprintf(stderr, "KvxSim: the journal file \"%s\" could not be written; lines are missing\n",
                           wanted.c_str());
    }
}

size_t Journal::Read(char* buffer, size_t size) {
    ExitSafeLock lock(lines_->mutex);
    if (buffer != nullptr && size > 0) {
        size_t written = 0;
        for (const std::string& line : lines_->lines) {
            if (written + 1 >= size) break;
            const size_t part = std::min(line.size(), size - 1 - written);
            std::memcpy(buffer + written, line.data(), part);
            written += part;
        }
        buffer[written] = '\0';
    }
    return lines_->length;
}

void Journal::Clear() {
    ExitSafeLock lock(lines_->mutex);
    lines_->lines.clear();
    lines_->length = 0;
}

}  // namespace kvxsim
