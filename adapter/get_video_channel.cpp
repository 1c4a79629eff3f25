// get_video_channel.cpp - the library's one export: initialisation for channel 0 and channel hand-out.
#include <mutex>

#include "adapter/adapter_state.h"
#include "adapter/callbacks.h"
#include "adapter/host_call_guard.h"
#include "adapter/initialization.h"
#include "adapter/shutdown.h"
#include "channel/camera_lifecycle.h"
#include "channel/channel_opening.h"
#include "diag/adapter_log.h"
#include "diag/error_text.h"
#include "host/video_channel_descriptor.h"
#include "platform/platform.h"

namespace adapter {

namespace {

const char* const kLabel = "GetVideoChannel";

void FillCallbackSlots(VideoChannelDescriptor& descriptor) {
    descriptor.SetupCommonParams = &SetupCommonParams;
    descriptor.GetImageAttributes = &GetImageAttributes;
    descriptor.GetImageStatus = &GetImageStatus;
    descriptor.GetImage = &GetImage;
    descriptor.StartAcquisition = &StartAcquisition;
    descriptor.StopAcquisition = &StopAcquisition;
    descriptor.ExecuteCommand = &ExecuteCommand;
    descriptor.ReadValue = &ReadValue;
    descriptor.WriteValue = &WriteValue;
    if (descriptor.layoutLevel > kBaseLayoutLevel) {
        descriptor.GetFeatureName = &GetFeatureName;
        descriptor.GetFeatureType = &GetFeatureType;
        descriptor.GetValidEnum = &GetValidEnum;
        descriptor.GetFeatureAttr = &GetFeatureAttr;
        descriptor.ReleaseVideoChannel = &ReleaseVideoChannel;
    }
}

// Fills the descriptor of a validated channel; true when its camera could be opened and examined.
bool InitializeVideoChannel(char* errorText, VideoChannelDescriptor& descriptor, int32_t k) {
    AdapterLog(__LINE__, "%s: devnum=%d\n", kOpeningLabel, k);
    descriptor.channelID = k;
    FillCallbackSlots(descriptor);
    return OpenAndExamineChannel(TableChannel(kOpeningLabel, errorText, k, static_cast<uint32_t>(k)), descriptor);
}

int32_t HandOutChannel(char* errorText, int32_t k, VideoChannelDescriptor* descriptor) {
    // A start builds both bindings and the table together, or none of them: without a session
    // the SDK could not be bound at all.
    if (!g_session) {
        ReportFailure(errorText, "%s: ERROR while loading '%s'.", kLabel, platform::kSdkLibraryFile);
        return 1;
    }
    if (!g_session->Table().IsValidChannel(k)) {
        AdapterLog(__LINE__, "%s: No further video channels found!\n", kLabel);
        return 1;
    }
    if (!descriptor) {
        ReportFailure(errorText, "%s: ERROR. Invalid descriptor pointer.", kLabel);
        return 1;
    }

    AdapterLog(__LINE__, "%s: Accessing channelID %d...\n", kLabel, k);
    if (InitializeVideoChannel(errorText, *descriptor, k)) {
        AdapterLog(__LINE__, "%s: Video channelID %d found and initialized!\n", kLabel, k);
        descriptor->status = 0;
        return 0;
    }

    // Closes whatever the failed opening left open (normally nothing, but a channel may have been
    // acquiring) before the channel is handed out as failed.
    const ChannelCall call = TableChannel(kLabel, errorText, k, static_cast<uint32_t>(k));
    const bool capturing = call.entry.Capturing();
    WithdrawChannel(call, FrameLockWait());  // a host thread waits as long as it takes
    if (capturing) EndStreaming(call, kReleaseMessages);
    CloseCameraHandle(call);
    ReportFailure(errorText, "%s: Unable to open cameraID %d (%s [%s]).", kLabel, k, call.info.model,
                  call.info.cameraId);
    descriptor->status = 1;
    return 0;
}

}  // namespace

extern "C" PLATFORM_EXPORT int32_t HOST_CALL GetVideoChannel(char* errorText, int32_t channelID,
                                                             VideoChannelDescriptor* descriptor) {
    return GuardHostCall(kLabel, errorText, int32_t{1}, [&]() -> int32_t {
        std::lock_guard<std::mutex> lock(g_loaded.apiMutex);
        if (channelID == 0) InitializeAdapter();
        return HandOutChannel(errorText, channelID, descriptor);
    });
}

}  // namespace adapter
