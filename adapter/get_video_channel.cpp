// get_video_channel.cpp - the library's one export: initialisation for channel 0 and channel hand-out.
#include <cstdarg>
#include <cstdio>

#include "adapter/adapter_state.h"
#include "adapter/channel_opening.h"
#include "adapter/error_text.h"
#include "adapter/host/video_channel_descriptor.h"
#include "adapter/host_call_guard.h"
#include "adapter/initialization.h"
#include "adapter/shutdown.h"
#include "diag/adapter_log.h"

namespace {

const char* const kLabel = "GetVideoChannel";

// Tells the host why it gets no channel; the same text goes to the log.
int32_t Refuse(char* errorText, const char* format, ...) PLATFORM_PRINTF_FORMAT(2, 3);

int32_t Refuse(char* errorText, const char* format, ...) {
    char text[kHostTextSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    FormatErrorText(errorText, kHostTextSize, "%s", text);
    AdapterLog(__LINE__, "%s\n", text);
    return 1;
}

int32_t HandOutChannel(char* errorText, int32_t k, VideoChannelDescriptor* descriptor) {
    if (!g_kvxApi) return Refuse(errorText, "%s: ERROR while loading '%s'.", kLabel, platform::kSdkLibraryFile);
    if (!g_transformApi) return Refuse(errorText, "%s: ERROR while loading ImageTransformLibrary.", kLabel);
    if (!g_adapterData) return Refuse(errorText, "%s: ERROR. Invalid AdapterData pointer.", kLabel);
    if (!g_adapterData->IsValidChannel(k)) {
        AdapterLog(__LINE__, "%s: No further video channels found!\n", kLabel);
        return 1;
    }
    if (!descriptor) return Refuse(errorText, "%s: ERROR. Invalid descriptor pointer.", kLabel);

    AdapterLog(__LINE__, "%s: Accessing channelID %d...\n", kLabel, k);
    if (InitializeVideoChannel(errorText, descriptor, k)) {
        AdapterLog(__LINE__, "%s: Video channelID %d found and initialized!\n", kLabel, k);
        descriptor->status = 0;
        return 0;
    }

    // Closes whatever the failed opening left open (normally nothing) before the channel is
    // handed out as failed.
    CloseCameraHandle(kLabel, static_cast<uint32_t>(k));
    const KvxCameraInfo& info = g_adapterData->cameraInfos[k];
    FormatErrorText(errorText, kHostTextSize, "%s: Unable to open cameraID %d (%s [%s]).", kLabel, k, info.model,
                    info.cameraId);
    AdapterLog(__LINE__, "%s\n", errorText ? errorText : "");
    descriptor->status = 1;
    return 0;
}

}  // namespace

extern "C" PLATFORM_EXPORT int32_t HOST_CALL GetVideoChannel(char* errorText, int32_t channelID,
                                                             VideoChannelDescriptor* descriptor) {
    return GuardHostCall(kLabel, errorText, int32_t{1}, [&]() -> int32_t {
        std::lock_guard<std::mutex> lock(g_apiMutex);
        return GuardHostCall(kLabel, errorText, int32_t{1}, [&]() -> int32_t {
            if (channelID == 0) InitializeAdapter();
            return HandOutChannel(errorText, channelID, descriptor);
        });
    });
}
