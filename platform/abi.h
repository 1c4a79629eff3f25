// abi.h - calling convention and export markers shared by every library of the tree.
//
// This is the one header outside the platform implementation files that branches on the
// platform: the adapter and the simulator spell their boundaries with these macros only.
#pragma once

#if defined(_WIN32)
#define PLATFORM_CALL __stdcall
#define PLATFORM_EXPORT __declspec(dllexport)
#define PLATFORM_IMPORT __declspec(dllimport)
#else
#define PLATFORM_CALL
#define PLATFORM_EXPORT __attribute__((visibility("default")))
#define PLATFORM_IMPORT
#endif

// printf-style checking of the adapter's own formatting functions where the compiler offers it.
#if defined(__MINGW32__)
// MinGW builds use the C99 printf family (__USE_MINGW_ANSI_STDIO), so %lld and %zu behave.
#define PLATFORM_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#elif defined(__GNUC__)
#define PLATFORM_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define PLATFORM_PRINTF_FORMAT(formatIndex, firstArgument)
#endif
