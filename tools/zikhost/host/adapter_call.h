// adapter_call.h - one call into the adapter with the host's text buffer, judged by its result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zikhost {

// What a call left: its result and the text it wrote into the buffer cleared before it.
struct CallOutcome {
    uint32_t result = 0;
    std::string text;
    bool Succeeded() const { return result == 0; }
};

// The call itself, handed the host's 256-byte text buffer.
using AdapterCall = std::function<uint32_t(char* errorText)>;

// Clears the buffer, calls, and reports what the call left; prints nothing.
CallOutcome Attempt(const AdapterCall& call);

// Attempt, judged by the result: a failure throws AdapterFailure with the adapter's text (or, when
// it left none, a text naming `what`); a success that left a text prints it as a warning.
void Require(const std::string& what, const AdapterCall& call);

// A clear line for a failure that left no text.
std::string SilentFailureText(const std::string& what, uint32_t result);

// "zikhost: warning: <text>" on the error stream.
void Warn(const std::string& text);

// A callback slot of the descriptor; an empty one is an AdapterFailure naming it.
[[noreturn]] void ThrowEmptySlot(const char* name);
template <typename Slot>
Slot Need(Slot slot, const char* name) {
    if (!slot) ThrowEmptySlot(name);
    return slot;
}

// A zero-terminated text from a host buffer of `size` bytes that the callee may not have terminated.
std::string TextOf(const char* buffer, size_t size);

}  // namespace zikhost
