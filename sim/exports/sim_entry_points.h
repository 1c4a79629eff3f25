// sim_entry_points.h - declarations of every exported simulator function from the adapter's own
// lists, so that a definition whose signature drifted from them does not compile.
#pragma once

#include "sdk/kvx_api.h"
#include "sdk/kvx_image_transform.h"
#include "sim/kvxsim_control.h"

#include <type_traits>

#define KVXSIM_DECLARE_ENTRY_POINT(name, ret, params) extern "C" PLATFORM_EXPORT ret KVX_CALL name params;
KVX_SDK_ENTRY_POINTS(KVXSIM_DECLARE_ENTRY_POINT)
KVX_TRANSFORM_ENTRY_POINTS(KVXSIM_DECLARE_ENTRY_POINT)
#undef KVXSIM_DECLARE_ENTRY_POINT

extern "C" {
PLATFORM_EXPORT void PLATFORM_CALL KvxSim_InjectFault(const char* entryPoint, const char* feature, int32_t status,
                                                      int32_t times);
PLATFORM_EXPORT void PLATFORM_CALL KvxSim_InjectFaultAfter(const char* entryPoint, const char* feature, int32_t status,
                                                           int32_t times, int32_t skip);
PLATFORM_EXPORT void PLATFORM_CALL KvxSim_ClearFaults(void);
PLATFORM_EXPORT size_t PLATFORM_CALL KvxSim_ReadJournal(char* buffer, size_t size);
PLATFORM_EXPORT void PLATFORM_CALL KvxSim_ClearJournal(void);
PLATFORM_EXPORT void PLATFORM_CALL KvxSim_SetJournal(int32_t on);
PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_LoadConfiguration(const char* json);
PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_AddCameraAfterNextCount(const char* cameraJson);
PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_SetFeatureAccess(const char* cameraId, const char* feature,
                                                              const char* access);
PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_ReadFeature(const char* cameraId, const char* feature,
                                                         const char* selectorEntry, char* value, size_t size);
PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_FireLineEdge(const char* cameraId, const char* line, int32_t rising);
PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_ReadFrameCounters(const char* cameraId, KvxSimFrameCounters* counters);
PLATFORM_EXPORT void* PLATFORM_CALL KvxSim_CameraHandle(const char* cameraId);
PLATFORM_EXPORT int32_t PLATFORM_CALL KvxSim_ReadCaptureState(const char* cameraId, KvxSimCaptureState* state);
}

#define KVXSIM_SAME_TYPE(name) static_assert(std::is_same<decltype(&(name)), name##_t>::value, #name " drifted")
KVXSIM_SAME_TYPE(KvxSim_InjectFault);
KVXSIM_SAME_TYPE(KvxSim_InjectFaultAfter);
KVXSIM_SAME_TYPE(KvxSim_ClearFaults);
KVXSIM_SAME_TYPE(KvxSim_ReadJournal);
KVXSIM_SAME_TYPE(KvxSim_ClearJournal);
KVXSIM_SAME_TYPE(KvxSim_SetJournal);
KVXSIM_SAME_TYPE(KvxSim_LoadConfiguration);
KVXSIM_SAME_TYPE(KvxSim_AddCameraAfterNextCount);
KVXSIM_SAME_TYPE(KvxSim_SetFeatureAccess);
KVXSIM_SAME_TYPE(KvxSim_ReadFeature);
KVXSIM_SAME_TYPE(KvxSim_FireLineEdge);
KVXSIM_SAME_TYPE(KvxSim_ReadFrameCounters);
KVXSIM_SAME_TYPE(KvxSim_CameraHandle);
KVXSIM_SAME_TYPE(KvxSim_ReadCaptureState);
#undef KVXSIM_SAME_TYPE
