// export_fixture.cpp - a library with one export too many, to show that the check can fail.
#include "platform/abi.h"

extern "C" PLATFORM_EXPORT int PLATFORM_CALL GetVideoChannel() { return 0; }
extern "C" PLATFORM_EXPORT int PLATFORM_CALL ExtraExport() { return 1; }
