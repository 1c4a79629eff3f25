// environment_report.cpp - elevation of the host process and the adapters registered beside us.
#include "diag/environment_report.h"

#include <cstdint>
#include <cstring>

#include "diag/adapter_log.h"

namespace adapter {

namespace {

const char* const kAdapterKitKey = "SOFTWARE\\velmira\\ZIK";
constexpr uint32_t kNameBufferSize = 1024;  // characters, terminator included
constexpr uint32_t kDataBufferSize = 1024;  // bytes

// Writes one line per string or 32-bit value of an open adapter key. The listing ends at the
// first value that cannot be read whole: the last one, or one whose name or data is too long.
void ListValues(platform::RegistryKey* adapterKey, const char* label) {
    char name[kNameBufferSize];
    // One byte more than the registry is told about: a string need not end in a terminator.
    unsigned char data[kDataBufferSize + 1];
    for (uint32_t index = 0;; ++index) {
        uint32_t nameSize = sizeof name;
        uint32_t dataSize = kDataBufferSize;
        uint32_t type = 0;
        if (platform::RegistryEnumValue(adapterKey, index, name, &nameSize, &type, data, &dataSize) !=
            platform::kErrorSuccess) {
            return;
        }
        if (type == platform::kRegSz) {
            data[dataSize < kDataBufferSize ? dataSize : kDataBufferSize] = '\0';
            AdapterLog(__LINE__, "%s:  %s=%s\n", label, name, reinterpret_cast<const char*>(data));
        } else if (type == platform::kRegDword && dataSize == sizeof(uint32_t)) {
            uint32_t number = 0;
            std::memcpy(&number, data, sizeof number);
            AdapterLog(__LINE__, "%s:  %s=%u\n", label, name, number);
        }
    }
}

}  // namespace

bool isProcessRunningAsAdmin() { return IsElevated(platform::QueryProcessElevation()); }

bool IsElevated(platform::Elevation answer) {
    const char* const label = "isProcessRunningAsAdmin";
    switch (answer) {
        case platform::Elevation::kElevated: return true;
        case platform::Elevation::kNotElevated: return false;
        case platform::Elevation::kTokenNotOpened:
            AdapterLog(__LINE__, "%s: Failed to open process token", label);
            return false;
        case platform::Elevation::kElevationNotRead:
            AdapterLog(__LINE__, "%s: Failed to get token elevation", label);
            return false;
    }
    return false;
}

void listAdapters() {
    const char* const label = "listAdapters";
    platform::RegistryKey* kit = nullptr;
    if (platform::RegistryOpen(kAdapterKitKey, &kit) != platform::kErrorSuccess) {
        AdapterLog(__LINE__, "%s: Failed to open %s\n", label, kAdapterKitKey);
        return;
    }
    // The listing ends at the first sub-key that cannot be enumerated: after the last one, or at
    // a name that does not fit the buffer.
    char adapterName[kNameBufferSize];
    for (uint32_t index = 0;; ++index) {
        uint32_t nameSize = sizeof adapterName;
        if (platform::RegistryEnumKey(kit, index, adapterName, &nameSize) != platform::kErrorSuccess) break;
        AdapterLog(__LINE__, "%s: %s\n", label, adapterName);
        platform::RegistryKey* adapterKey = nullptr;
        if (platform::RegistryOpenSubKey(kit, adapterName, &adapterKey) != platform::kErrorSuccess) {
            AdapterLog(__LINE__, "%s: Failed to open subkey\n", label);
            continue;
        }
        ListValues(adapterKey, label);
        platform::RegistryClose(adapterKey);
    }
    platform::RegistryClose(kit);
}

}  // namespace adapter
