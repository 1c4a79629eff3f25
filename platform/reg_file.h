// reg_file.h - an HKEY_LOCAL_MACHINE tree kept in a file of the .reg export format.
//
// Systems without a registry read their "registry" from such a file, so that a test or a user
// writes the same lines there that regedit would export on Windows. The answers of the query and
// enumeration functions follow RegQueryValueExA, RegEnumKeyExA and RegEnumValueA, status codes
// included, because the adapter relies on their size and buffer rules.
//
// Portable code: the Windows build compiles it too, so its tests run there as well.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::regfile {

struct Value {
    std::string name;  // empty: the key's default value, "@" in the file
    uint32_t type = 0;
    // The bytes an ANSI caller gets: string types hold narrow text with its terminating zero.
    std::vector<uint8_t> data;
};

struct Key {
    std::string name;
    std::vector<Value> values;                  // in the file's order
    std::vector<std::unique_ptr<Key>> subKeys;  // direct children, in the file's order

    Key* FindSubKey(std::string_view childName);
    const Key* FindSubKey(std::string_view childName) const;
    const Value* FindValue(std::string_view valueName) const;
    // The key at a backslash-separated path below this one; null when absent.
    const Key* Find(std::string_view path) const;
    // Replaces the value of that name where it stands, or appends a new one.
    void SetValue(std::string_view valueName, uint32_t type, std::vector<uint8_t> data);
    void RemoveValue(std::string_view valueName);
};

// The hive HKEY_LOCAL_MACHINE. Paths are relative to it, separated by backslashes and compared
// without regard to ASCII case, as Windows does; empty components are skipped.
class Hive {
public:
    Key& Root() { return root_; }
    const Key& Root() const { return root_; }
    const Key* Find(std::string_view path) const;  // null when absent
    Key* Create(std::string_view path);            // creates the missing parents too
    void DeleteTree(std::string_view path);        // nothing happens when absent

private:
    Key root_;
};

// Win32 status values, kept here so that this file does not depend on platform.h.
constexpr long kSuccess = 0;
constexpr long kFileNotFound = 2;
constexpr long kInvalidParameter = 87;
constexpr long kBadPathname = 161;
constexpr long kMoreData = 234;
constexpr long kNoMoreItems = 259;
constexpr long kBadDatabase = 1009;  // ERROR_BADDB: the file could not be read as a .reg file

// As RegOpenKeyExA: null or "" is the hive itself, a leading backslash is a bad path name.
long OpenKey(const Hive& hive, const char* subKey, const Key** key);
// The same below an open key.
long OpenKey(const Key& parent, const char* subKey, const Key** key);
// As RegQueryValueExA without a type: null data asks for the size only; a null size with data
// is an invalid parameter; too small a buffer gives kMoreData and the needed size.
long QueryValue(const Key& key, const char* valueName, void* data, uint32_t* size);
// As RegEnumKeyExA: nameSize holds the buffer's size including the terminator on input and the
// name's length without it on output; a name that does not fit gives kMoreData, size untouched.
long EnumKey(const Key& key, uint32_t index, char* name, uint32_t* nameSize);
// As RegEnumValueA. A name that does not fit leaves everything untouched; data that does not fit
// still reports the type and the needed size.
long EnumValue(const Key& key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type, void* data,
               uint32_t* dataSize);

// Applies the text's sections and values to the hive in order, deletions included. Sections of
// other hives are ignored. On a malformed line returns false with the line number in *error; the
// hive then holds what came before that line.
bool Parse(std::string_view text, Hive& hive, std::string* error);
// The whole hive as a file that Parse reads back to the same tree (keys, order, types, bytes).
std::string Write(const Hive& hive);

// Reads and parses a file. *exists tells an absent file (false is returned) from a bad one.
bool LoadFile(const std::string& path, Hive& hive, bool* exists, std::string* error);
// Writes through a file beside the target and a rename, so a reader never sees half a file.
bool SaveFile(const std::string& path, const Hive& hive);

}  // namespace platform::regfile
