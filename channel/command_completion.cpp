// command_completion.cpp - polling a command's completion.
#include "channel/command_completion.h"

#include <chrono>

#include "platform/platform.h"

namespace adapter {

namespace {

// Polls a started command on the calling thread by query, time check and pause, until it is done,
// a query fails or the time is up.
constexpr unsigned kPollPauseMs = 50;

}  // namespace

CommandCompletion AwaitCommandDone(CKorvelAPIAccess& sdk, KvxHandle_t handle, const char* command,
                                   long long timeoutMs) {
    KvxBool_t done = 0;
    // A steady clock, so setting the system time cannot stretch or cut the wait.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (sdk.KvxFeatureCommandIsDone(handle, command, &done) != KvxErrorSuccess)
            return CommandCompletion::kQueryFailed;
        const long long elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Whole milliseconds, strictly greater: with a limit of 2000, 2000 still pauses and 2001
        // ends the wait.
        if (elapsedMs > timeoutMs) return CommandCompletion::kTimedOut;
        platform::SleepMilliseconds(kPollPauseMs);
        // The answer of this pass, given before the pause.
        if (done) return CommandCompletion::kDone;
    }
}

}  // namespace adapter
