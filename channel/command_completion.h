// command_completion.h - waiting for a command feature that was run to report done.
#pragma once

#include "binding/korvel_api_access.h"

namespace adapter {

enum class CommandCompletion {
    kDone,         // the query said done
    kQueryFailed,  // the completion query itself failed
    kTimedOut,     // more than the limit passed without done
};

// Asks KvxFeatureCommandIsDone, then pauses 50 ms, until the command reports done, the query
// fails or more than `timeoutMs` passed since the first query. The limit is checked before each
// pause, so even a command done at once costs one pause.
CommandCompletion AwaitCommandDone(CKorvelAPIAccess& sdk, KvxHandle_t handle, const char* command, long long timeoutMs);

}  // namespace adapter
