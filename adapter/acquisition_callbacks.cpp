// acquisition_callbacks.cpp - StartAcquisition and StopAcquisition, wired to the channel's steps.
#include "adapter/callback_prologue.h"
#include "adapter/callbacks.h"
#include "channel/acquisition.h"
#include "diag/adapter_log.h"

namespace adapter {

namespace {

// These two entry points turn a channel number into a ChannelCall and pass it to the channel's
// start or stop step. Each logs its call before RunChannelCallback waits for the API mutex, so a
// refused call also leaves a line. The lambdas use g_session without a test because they run only
// after the session check, with that mutex still held.
const CallbackSpec kStartSpec = {
    "StartAcquisition",
    "%s: ERROR. Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.",
};

// The open member keeps its default kNever, so a stop asks for no on-demand opening.
const CallbackSpec kStopSpec = {
    "StopAcquisition",
    "%s: ERROR. Invalid class pointer.",
    "%s: ERROR. Invalid channelID=%lld. Available cameras=%d.",
};

}  // namespace

uint32_t HOST_CALL StartAcquisition(char* errorText, int64_t channelID) {
    AdapterLog(__LINE__, "%s: channelID=%lld\n", kStartSpec.label, static_cast<long long>(channelID));
    return RunChannelCallback(kStartSpec, errorText, channelID, {}, [](const ChannelCall& call) {
        return StartChannelAcquisition(call, g_session->Table().count);
    });
}

uint32_t HOST_CALL StopAcquisition(char* errorText, int64_t channelID) {
    AdapterLog(__LINE__, "%s: channelID=%lld\n", kStopSpec.label, static_cast<long long>(channelID));
    return RunChannelCallback(kStopSpec, errorText, channelID, {},
                              [](const ChannelCall& call) { return StopChannelAcquisition(call); });
}

}  // namespace adapter
