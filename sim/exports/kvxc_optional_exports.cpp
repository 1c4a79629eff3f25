// kvxc_optional_exports.cpp - entry points that test builds of the library leave out, so that the
// adapter's handling of an incomplete SDK can be tried: this file is compiled once per variant.
#include "sdk/kvx_api.h"
#include "sim/exports/sim_entry_points.h"
#include "sim/frame/sim_call.h"
#include "sim/model/sim_sdk.h"

using kvxsim::Args;
using kvxsim::Guarded;

#ifndef KVXSIM_WITHOUT_VERSION_QUERY
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxVersionQuery(KvxVersionInfo* info, uint32_t sizeofInfo) {
    return Guarded(
        "KvxVersionQuery", nullptr, [&](Args& a) { a.UInt(sizeofInfo); },
        [&]() -> KvxError_t {
            // Answered before any start, as the adapter logs the version first.
            if (sizeofInfo != sizeof(KvxVersionInfo)) return KvxErrorStructSize;
            if (info == nullptr) return KvxErrorBadParameter;
            const auto configuration = kvxsim::Sdk::Get().CurrentConfiguration();
            info->major = configuration->sdkVersion[0];
            info->minor = configuration->sdkVersion[1];
            info->patch = configuration->sdkVersion[2];
            return KvxErrorSuccess;
        });
}
#endif

#ifndef KVXSIM_WITHOUT_CHUNK_DATA_ACCESS
extern "C" PLATFORM_EXPORT KvxError_t KVX_CALL KvxChunkDataAccess(const KvxFrame_t* frame,
                                                                  KvxChunkAccessCallback callback, void* userContext) {
    return Guarded(
        "KvxChunkDataAccess", nullptr,
        [&](Args& a) { a.Pointer(frame).Pointer(reinterpret_cast<const void*>(callback)).Pointer(userContext); },
        [] { return kvxsim::Sdk::Get().Locked([](kvxsim::Registry&) { return KvxErrorNotImplemented; }); });
}
#endif
