// library_binding.h - the steps both SDK library bindings share: load by path, bind by name.
#pragma once

#include <cstddef>
#include <filesystem>

#include "platform/platform.h"

namespace adapter {

namespace binding {

enum class LoadCall { FromOwnDir, Plain };

// One named entry point and the function pointer it is bound into.
struct EntryPointSlot {
    const char* name;
    void* pointer;  // address of the binding's typed function pointer member
};

struct ApiVersion {
    unsigned major = 0, minor = 0, patch = 0, build = 0;
};

// Loads <sdkHome>/bin/<fileName>; null when it cannot be loaded.
platform::ModuleHandle LoadApiLibrary(const std::filesystem::path& sdkHome, const char* fileName, LoadCall call);

// Binds the slots in order until the first missing name, which is logged with `label`.
// Returns true when every name was found.
bool AssignProcAddress(platform::ModuleHandle module, const char* label, const EntryPointSlot* slots, size_t count);

}  // namespace binding

// Declares a typed pointer member and a forwarding member function named after the entry point.
#define KVX_BINDING_MEMBER(name, ret, params) \
public:                                       \
    template <typename... Arguments>          \
    ret name(Arguments... arguments) const {  \
        return p##name(arguments...);         \
    }                                         \
                                              \
private:                                      \
    name##_t p##name = nullptr;

#define KVX_BINDING_SLOT(name, ret, params) {#name, &p##name},
// NOLINTNEXTLINE(bugprone-macro-parentheses): a term of the sum `0 LIST(KVX_BINDING_COUNT)`.
#define KVX_BINDING_COUNT(name, ret, params) +1

}  // namespace adapter
