// sim_journal.h - the record of every SDK call the simulator answered.
//
// Tests and tools read it to see what the adapter asked for and what it was told. Lines are
// "Name(arg, arg, ...) -> status" (void entry points: "Name(...)"); sim/README.md has the rules
// for writing the arguments.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvxsim {

// Builds the argument list of one journal line.
class Args {
public:
    Args& Text(const char* text);                    // "text" or null
    Args& Text(const char* text, size_t maxLength);  // at most maxLength characters of it
    Args& Int(int64_t value);
    Args& UInt(uint64_t value);
    Args& Double(double value);
    Args& Bool(int value);                    // 0 or 1
    Args& Pointer(const void* pointer);       // ptr or null
    Args& Symbol(const std::string& symbol);  // written as it is (handle names)
    const std::string& str() const { return text_; }

private:
    void Separate();
    std::string text_;
};

// Thread-safe; keeps the newest kMaxLines lines in memory and, when the environment variable
// KVXSIM_JOURNAL names a file, appends every line to it at once.
class Journal {
public:
    static constexpr size_t kMaxLines = 100000;
    static Journal& Get();

    void Record(const char* entry, const Args& args, int32_t status);
    void RecordVoid(const char* entry, const Args& args);
    // Copies at most size - 1 bytes and a terminator; returns the full length.
    size_t Read(char* buffer, size_t size);
    void Clear();
    // Off: callers neither describe their calls nor record them.
    bool On() const { return on_.load(std::memory_order_relaxed); }
    void SetOn(bool on) { on_.store(on, std::memory_order_relaxed); }

private:
    Journal() = default;
    void Append(std::string line);
    void WriteToFile(const std::string& line);  // under the lines lock
    struct Lines;
    Lines* lines_ = nullptr;
    std::atomic<bool> on_{true};
};

}  // namespace kvxsim
