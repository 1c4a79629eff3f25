// library_binding.h - what both SDK library bindings share: load by path, bind by name, the version.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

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

// What both bindings are: a library loaded by path, whether it is loaded with every entry point
// bound, its file name and its version; the library is released with the binding. A binding
// adds its entry-point members, binds its slot list and reads its version in its constructor.
class LibraryBinding {
public:
    LibraryBinding(const LibraryBinding&) = delete;
    LibraryBinding& operator=(const LibraryBinding&) = delete;

    bool IsLoaded() const { return loaded_; }
    binding::ApiVersion GetVersion() const { return version_; }

protected:
    // Loads <sdkHome>/bin/<fileName>; not loaded when the file cannot be loaded.
    LibraryBinding(const std::filesystem::path& sdkHome, const char* fileName, binding::LoadCall call);
    ~LibraryBinding();

    // Binds the slots in order until the first missing name, logged with `label`; loaded from
    // then on only when every name was found.
    template <size_t N>
    void Bind(const char* label, const binding::EntryPointSlot (&slots)[N]) {
        loaded_ = binding::AssignProcAddress(module_, label, slots, N);
    }
    void SetVersion(const binding::ApiVersion& version) { version_ = version; }

private:
    platform::ModuleHandle module_ = nullptr;
    binding::ApiVersion version_;
    bool loaded_ = false;
    std::string libraryFile_;
};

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
