// arv_entry_points.h - declarations of every export from the contract's own list, so that a
// definition whose signature drifted from it does not compile.
#pragma once

#include "sdk/kvx_api.h"

#define KVXARV_DECLARE_ENTRY_POINT(name, ret, params) extern "C" PLATFORM_EXPORT ret KVX_CALL name params;
KVX_SDK_ENTRY_POINTS(KVXARV_DECLARE_ENTRY_POINT)
#undef KVXARV_DECLARE_ENTRY_POINT
