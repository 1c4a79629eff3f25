// registry_edit_win32.cpp - test set-up of HKEY_LOCAL_MACHINE in the real registry.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/support/registry_edit.h"

namespace platform {
namespace {

bool SetValue(const char* subKey, const char* name, DWORD type, const void* data, size_t size) {
    if (!subKey || size > MAXDWORD) return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG status =
        RegSetValueExA(key, name ? name : "", 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}  // namespace

bool RegistrySetDword(const char* subKey, const char* name, uint32_t value) {
    const DWORD v = value;
    return SetValue(subKey, name, REG_DWORD, &v, sizeof v);
}

bool RegistrySetQword(const char* subKey, const char* name, uint64_t value) {
    return SetValue(subKey, name, REG_QWORD, &value, sizeof value);
}

bool RegistrySetString(const char* subKey, const char* name, const char* value) {
    if (!value) return false;
    return SetValue(subKey, name, REG_SZ, value, lstrlenA(value) + 1);
}

bool RegistrySetBinary(const char* subKey, const char* name, const void* data, size_t size) {
    if (!data && size > 0) return false;
    return SetValue(subKey, name, REG_BINARY, data, size);
}

bool RegistrySetValue(const char* subKey, const char* name, uint32_t type, const void* data, size_t size) {
    if ((!data && size > 0) || size > MAXDWORD) return false;
    // RegSetValueExA counts a terminator the caller left out when a zero follows the data, so
    // the copy ends in a byte that is not zero.
    std::vector<BYTE> copy(size + 1, 0x01);
    if (size > 0) std::memcpy(copy.data(), data, size);
    return SetValue(subKey, name, type, copy.data(), size);
}

bool RegistrySetReadable(const char* subKey, bool readable) {
    if (!subKey) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, WRITE_DAC, &key) != ERROR_SUCCESS) return false;
    // An empty access list grants nothing; no list at all grants everything. The owner may
    // always change the list again.
    ACL empty;
    SECURITY_DESCRIPTOR descriptor;
    const bool built = InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                       InitializeAcl(&empty, sizeof empty, ACL_REVISION) &&
                       SetSecurityDescriptorDacl(&descriptor, TRUE, readable ? nullptr : &empty, FALSE);
    const bool set = built && RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

bool RegistryCreateKey(const char* subKey) {
    if (!subKey) return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

bool RegistryDeleteTree(const char* subKey) {
    if (!subKey) return false;
    // RegDeleteTreeA with an empty path would empty HKEY_LOCAL_MACHINE itself.
    bool onlySeparators = true;
    for (const char* p = subKey; *p; ++p) {
        if (*p != '\\') onlySeparators = false;
    }
    if (onlySeparators) return false;
    const LONG status = RegDeleteTreeA(HKEY_LOCAL_MACHINE, subKey);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace platform
