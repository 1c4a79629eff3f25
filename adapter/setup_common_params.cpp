// setup_common_params.cpp - the host callback that applies exposure, trigger mode and region of interest.
#include "adapter/callback_prologue.h"
#include "adapter/callbacks.h"
#include "channel/common_params_setup.h"
#include "diag/adapter_log.h"
#include "host/common_params.h"

namespace adapter {

namespace {

const CallbackSpec kSetupSpec = {
    "SetupCommonParams",
    "%s: ERROR. INVALID class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available cameras=%d",
    OnDemandOpen::kOpenAndNegotiate,
};

}  // namespace

uint32_t HOST_CALL SetupCommonParams(char* errorText, int64_t channelID, CommonParams* params) {
    AdapterLog(__LINE__, "%s: channelID=%lld\n", kSetupSpec.label, static_cast<long long>(channelID));
    return RunChannelCallback(kSetupSpec, errorText, channelID, {{params, "params"}}, [&](const ChannelCall& call) {
        // Read once: the host's record is not looked at again while the camera is written.
        const CommonParams requested = *params;
        return ApplyCommonParams(call, requested);
    });
}

}  // namespace adapter
