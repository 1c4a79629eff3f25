// registry_edit_posix.cpp - test set-up of HKEY_LOCAL_MACHINE in the VELMIRA_REGISTRY_FILE file.
#include "platform/support/registry_edit.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/reg_file.h"

namespace platform {
namespace {

// Loads the file (an absent one is an empty hive), applies the change and writes it back. A file
// that does not parse is left as it is: overwriting it would lose what someone wrote there.
template <typename Change>
bool Edit(const char* subKey, Change change) {
    const char* file = std::getenv("VELMIRA_REGISTRY_FILE");
    // A leading backslash is a bad path name for the Win32 calls too.
    if (!file || !*file || !subKey || subKey[0] == '\\') return false;
    regfile::Hive hive;
    bool exists = false;
    if (!regfile::LoadFile(file, hive, &exists, nullptr) && exists) return false;
    if (!change(hive)) return false;
    return regfile::SaveFile(file, hive);
}

bool SetValue(const char* subKey, const char* name, uint32_t type, std::vector<uint8_t> data) {
    return Edit(subKey, [&](regfile::Hive& hive) {
        hive.Create(subKey)->SetValue(name ? name : "", type, std::move(data));
        return true;
    });
}

std::vector<uint8_t> LittleEndian(uint64_t v, int bytes) {
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(bytes));
    for (int i = 0; i < bytes; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return data;
}

}  // namespace

bool RegistrySetDword(const char* subKey, const char* name, uint32_t value) {
    return SetValue(subKey, name, kRegDword, LittleEndian(value, 4));
}

bool RegistrySetQword(const char* subKey, const char* name, uint64_t value) {
    return SetValue(subKey, name, kRegQword, LittleEndian(value, 8));
}

bool RegistrySetString(const char* subKey, const char* name, const char* value) {
    if (!value) return false;
    const std::string text(value);
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return SetValue(subKey, name, kRegSz, std::move(data));
}

bool RegistrySetBinary(const char* subKey, const char* name, const void* data, size_t size) {
    if (!data && size > 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    return SetValue(subKey, name, kRegBinary, std::vector<uint8_t>(bytes, bytes + size));
}

bool RegistrySetValue(const char* subKey, const char* name, uint32_t type, const void* data, size_t size) {
    if (!data && size > 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    return SetValue(subKey, name, type, std::vector<uint8_t>(bytes, bytes + size));
}

bool RegistrySetReadable(const char*, bool) { return false; }

bool RegistryCreateKey(const char* subKey) {
    return Edit(subKey, [&](regfile::Hive& hive) {
        hive.Create(subKey);
        return true;
    });
}

bool RegistryDeleteTree(const char* subKey) {
    if (!subKey) return false;
    const std::string path(subKey);
    if (path.find_first_not_of('\\') == std::string::npos) return false;
    return Edit(subKey, [&](regfile::Hive& hive) {
        hive.DeleteTree(path);
        return true;
    });
}

}  // namespace platform
