// callback_prologue.h - what every host callback does before its own steps.
//
// Guard against exceptions, take the API mutex, check the host's pointers, the session and the
// channel, open the camera on demand. Each callback states its own texts
// for these checks in a CallbackSpec next to its steps; the steps then run with a ChannelCall.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>

#include "adapter/adapter_state.h"
#include "adapter/host_call_guard.h"
#include "channel/camera_lifecycle.h"
#include "channel/channel_call.h"

namespace adapter {

struct CallbackSpec {
    const char* label;
    // "%s" with the label; null: the refusal is silent.
    const char* invalidClassPointer;
    // "%s ... %lld ... %d" with the label, the channel and the number of cameras; null: silent.
    const char* invalidChannel;
    OnDemandOpen open = OnDemandOpen::kNever;
};

// A pointer argument of the host's that the callback will read or write. A null one is refused
// with "<label>: ERROR. Invalid <what> pointer." before anything else is looked at.
struct HostPointer {
    const void* pointer;
    const char* what;
};

namespace prologue_detail {

enum class Admission { kAdmitted, kRefused, kNullPointer };

// The checks, under the API mutex. Sets `index` only when the channel is admitted.
Admission Admit(const CallbackSpec& spec, char* errorText, int64_t channelID,
                std::initializer_list<HostPointer> pointers, uint32_t& index);

inline uint32_t RefusedWithFailure() { return 1; }
inline void NothingAfterwards() {}

}  // namespace prologue_detail

// The whole frame of a host callback. `steps(const ChannelCall&)` runs only for an admitted
// channel (its camera opened where the spec asks for it) and returns the callback's result;
// `refused()` gives the result, and writes whatever the callback writes then (an image status
// word, say), when the session or the channel were refused. A null host pointer and a camera
// that cannot be opened give 1. `afterwards()` runs after the steps, still under the API mutex
// but once their ChannelCall is gone, for work that may end the session it pointed into.
template <typename Steps, typename Refused, typename Afterwards>
uint32_t RunChannelCallback(const CallbackSpec& spec, char* errorText, int64_t channelID,
                            std::initializer_list<HostPointer> pointers, Steps steps, Refused refused,
                            Afterwards afterwards) noexcept {
    return GuardHostCall(spec.label, errorText, uint32_t{1}, [&]() -> uint32_t {
        std::lock_guard<std::mutex> lock(g_loaded.apiMutex);
        uint32_t index = 0;
        switch (prologue_detail::Admit(spec, errorText, channelID, pointers, index)) {
            case prologue_detail::Admission::kNullPointer: return 1;
            case prologue_detail::Admission::kRefused: return refused();
            case prologue_detail::Admission::kAdmitted: break;
        }
        uint32_t result = 1;
        {
            const ChannelCall call = TableChannel(spec.label, errorText, channelID, index);
            if (!OpenCameraOnDemand(call, spec.open)) return 1;
            result = steps(call);
        }
        afterwards();
        return result;
    });
}

template <typename Steps, typename Refused>
uint32_t RunChannelCallback(const CallbackSpec& spec, char* errorText, int64_t channelID,
                            std::initializer_list<HostPointer> pointers, Steps steps, Refused refused) noexcept {
    return RunChannelCallback(spec, errorText, channelID, pointers, steps, refused, prologue_detail::NothingAfterwards);
}

template <typename Steps>
uint32_t RunChannelCallback(const CallbackSpec& spec, char* errorText, int64_t channelID,
                            std::initializer_list<HostPointer> pointers, Steps steps) noexcept {
    return RunChannelCallback(spec, errorText, channelID, pointers, steps, prologue_detail::RefusedWithFailure);
}

}  // namespace adapter
