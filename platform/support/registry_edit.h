// registry_edit.h - writes to HKEY_LOCAL_MACHINE, for tests that set up what the adapter reads.
//
// On Windows (and so under Wine) this is the real registry; elsewhere it is the .reg file named
// by VELMIRA_REGISTRY_FILE, created when absent. One test thus prepares both the same way.
// Every function returns false when the change could not be made. The product never writes
// the registry: only tests and tools link these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The key and its missing parents are created as needed; a null or empty name is the default value.
bool RegistrySetDword(const char* subKey, const char* name, uint32_t value);
bool RegistrySetQword(const char* subKey, const char* name, uint64_t value);
bool RegistrySetString(const char* subKey, const char* name, const char* value);
bool RegistrySetBinary(const char* subKey, const char* name, const void* data, size_t size);
// Any type with exactly these bytes: a string type gets no terminator that the data does not hold.
bool RegistrySetValue(const char* subKey, const char* name, uint32_t type, const void* data, size_t size);
bool RegistryCreateKey(const char* subKey);
// Takes every right on the key away from everyone, or gives them all back. Windows only: the
// POSIX file is readable as a whole or not at all, so there it returns false.
bool RegistrySetReadable(const char* subKey, bool readable);
// Removes the key with everything below it; an absent key is no error. An empty path is refused
// rather than emptying the whole hive.
bool RegistryDeleteTree(const char* subKey);

}  // namespace platform
