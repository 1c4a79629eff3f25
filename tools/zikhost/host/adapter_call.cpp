// adapter_call.cpp - calls into the adapter, judged by their result rather than by their text.
#include "tools/zikhost/host/adapter_call.h"

#include <cstdio>
#include <cstring>

#include "host/video_channel_descriptor.h"
#include "tools/zikhost/host/run_failure.h"

namespace zikhost {

// The search for the terminator ends at size, so a buffer the callee filled completely gives all
// its bytes and nothing beyond it is read.
std::string TextOf(const char* buffer, size_t size) { return std::string(buffer, strnlen(buffer, size)); }

CallOutcome Attempt(const AdapterCall& call) {
    char errorText[kHostTextSize];
    // Without this, a call that writes no text would leave stack bytes to be taken for a message;
    // callers rely on an empty text meaning that the adapter said nothing.
    std::memset(errorText, 0, sizeof errorText);
    CallOutcome outcome;
    outcome.result = call(errorText);
    outcome.text = TextOf(errorText, sizeof errorText);
    return outcome;
}

std::string SilentFailureText(const std::string& what, uint32_t result) {
    return what + " failed (result " + std::to_string(result) + ") and left no message";
}

void Require(const std::string& what, const AdapterCall& call) {
    const CallOutcome outcome = Attempt(call);
    // Only the result decides: a text beside result 0 is a warning, and a non-zero result throws
    // even without a text.
    if (!outcome.Succeeded())
        throw AdapterFailure(outcome.text.empty() ? SilentFailureText(what, outcome.result) : outcome.text);
    if (!outcome.text.empty()) Warn(outcome.text);
}

void ThrowEmptySlot(const char* name) {
    throw AdapterFailure(std::string("the adapter left the ") + name + " slot of the descriptor empty");
}

void Warn(const std::string& text) { std::fprintf(stderr, "zikhost: warning: %s\n", text.c_str()); }

}  // namespace zikhost
