// sim_immortal.h - state that is never freed on purpose.
//
// The adapter's exit handler still calls into the simulator after the library's own static
// destruction ran, so the state outlives every destructor. Once a test unloads the library the
// pointers to it are gone with the library's data, and the leak checker would report all of it:
// the roots are declared intended, which keeps everything reachable from them quiet as well.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define KVXSIM_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(_MSC_VER)
#define KVXSIM_LEAK_CHECKER 1
#endif

#ifdef KVXSIM_LEAK_CHECKER
extern "C" void __lsan_ignore_object(const void* pointer);
#endif

namespace kvxsim {

template <typename T>
T* Immortal(T* object) {
#ifdef KVXSIM_LEAK_CHECKER
    __lsan_ignore_object(object);
#endif
    return object;
}

}  // namespace kvxsim
