// reg_file.cpp - reads, answers from and writes an HKEY_LOCAL_MACHINE tree in the .reg format.
#include "platform/reg_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform::regfile {
namespace {

// Keeps an in-memory registry tree, fills it from .reg text, turns it back into such text, and
// answers lookups on it with Win32-style status codes. LoadFile hands the file's bytes to Parse,
// which cuts them into lines, has ParseData turn each value's right-hand side into a type and
// bytes, and applies the results through Create, SetValue, RemoveValue and DeleteTree. SaveFile
// goes the other way, through Write, AppendKey and AppendValue. String data is held as narrow text
// with its terminator, while the hex form on disk is UTF-16LE, so both directions convert.
// Pointers given out by OpenKey point into the tree and die with the key they name.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHiveName = "HKEY_LOCAL_MACHINE";
// These numbers go into the file as they are: a multi-string is written as hex(7):. Types not
// listed here are still carried, as raw bytes under their own number.
constexpr uint32_t kTypeSz = 1;
constexpr uint32_t kTypeExpandSz = 2;
constexpr uint32_t kTypeBinary = 3;
constexpr uint32_t kTypeDword = 4;
constexpr uint32_t kTypeMultiSz = 7;

// Folds A to Z without asking the C locale, so name matching gives the same answer in every host
// process. Bytes above 0x7F pass through unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Key, value and hive names all match through this: "Software" equals "SOFTWARE", but letters
// outside ASCII must agree byte for byte.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A carriage return is dropped at the end but not at the start, since it can only be the rest of a
// CR LF line end there.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

// Empty parts are skipped, so "A\\B" with a doubled separator or a trailing one still gives A and
// B, and an empty path gives no parts. The views point into the caller's text, which must outlive
// them.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The <= lets the loop run once more when the path ends in a separator; start then equals the
    // size, the part is empty and is dropped.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Returns -1 for anything that is no hex digit, which the parsers use both to end a number and to
// refuse one.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// --- Text encodings ------------------------------------------------------------------------------
// The file keeps REG_EXPAND_SZ and REG_MULTI_SZ (and REG_SZ written as hex) in UTF-16LE, as
// Windows stores them; an ANSI caller receives narrow text, here UTF-8.

void AppendUtf8(std::vector<uint8_t>& out, uint32_t cp) {
    // The ranges choose the shortest form. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 |
    // 0x02 and 0x80 | 0x2C give E2 82 AC.
    if (cp < 0x80) {
        out.push_back(static_cast<uint8_t>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<uint8_t>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<uint8_t>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<uint8_t>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    }
}

// Zero units become single zero bytes, so terminators and the separators inside a multi-string
// survive the conversion. An odd last byte is ignored here; ParseData refuses such data before
// calling.
std::vector<uint8_t> Utf16ToUtf8(const uint8_t* bytes, size_t count) {
    std::vector<uint8_t> out;
    const size_t units = count / 2;
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        // A high surrogate needs a low one after it. D83D DE00 becomes 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, and the extra ++i steps over the second unit.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            uint32_t low = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner has no UTF-8 form, so it becomes the replacement
        // character U+FFFD.
        AppendUtf8(out, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
    }
    return out;
}

// Bytes that are no valid UTF-8 are taken as Latin-1, so no input is refused or lost.
std::vector<uint8_t> Utf8ToUtf16(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    // Low byte first, as UTF-16LE demands; callers pass values below 0x10000.
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    size_t i = 0;
    while (i < in.size()) {
        const uint8_t b = in[i];
        size_t extra = 0;
        // Starting from the byte itself makes ASCII and Latin-1 the default; the branches below
        // replace it only for a possible lead byte. C0, C1 and F5 upwards cannot start valid UTF-8
        // and so stay Latin-1.
        uint32_t cp = b;
        if (b >= 0xF0 && b < 0xF5) {
            extra = 3;
            cp = b & 0x07;
        } else if (b >= 0xE0 && b < 0xF0) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xC2 && b < 0xE0) {
            extra = 1;
            cp = b & 0x1F;
        }
        if (extra > 0) {
            // The whole sequence must lie inside the input: with extra = 2 and i = 5, index 7 has
            // to exist. The check comes first so that the loop does not read past the end.
            bool valid = i + extra < in.size();
            for (size_t k = 1; valid && k <= extra; ++k) {
                if ((in[i + k] & 0xC0) != 0x80)
                    valid = false;
                else
                    cp = (cp << 6) | (in[i + k] & 0x3F);
            }
            // Refuses overlong forms, encoded surrogates and values above 0x10FFFF. The two-byte
            // case needs no test because its lead bytes start at C2, which already gives at least
            // 0x80.
            if (valid && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
                          (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))) {
                valid = false;
            }
            // Falling back consumes just the lead byte; the bytes after it are looked at afresh,
            // each as a possible start of its own.
            if (!valid) {
                cp = b;
                extra = 0;
            }
        }
        // Values beyond 16 bits need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // splits into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += 1 + extra;
    }
    return out;
}

// Decides which hex data is converted between UTF-16LE on disk and narrow text in memory.
// ParseData and AppendValue must both use it, or a value would change on a save and reload.
bool IsStringType(uint32_t type) { return type == kTypeSz || type == kTypeExpandSz || type == kTypeMultiSz; }

// --- Parsing -------------------------------------------------------------------------------------

// Reads a quoted name or string starting at text[pos] == '"'; pos ends after the closing quote.
bool ReadQuoted(std::string_view text, size_t& pos, std::string& out, std::string& error) {
    // Steps over the opening quote, which the caller has already checked.
    ++pos;
    out.clear();
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == '"') return true;
        if (c == '\\') {
            // A backslash as the last character has nothing to escape, so the text counts as
            // unclosed.
            if (pos >= text.size()) break;
            const char e = text[pos++];
            // Only the two escapes that AppendQuoted writes are accepted. A single backslash in a
            // path, as in "C:\temp", is therefore an error and not silently lost.
            if (e != '\\' && e != '"') {
                error = std::string("unknown escape \\") + e + " (write \\\\ for a backslash)";
                return false;
            }
            out.push_back(e);
        } else {
            out.push_back(c);
        }
    }
    error = "missing closing quote";
    return false;
}

bool ParseHexBytes(std::string_view list, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < list.size() && IsBlank(list[pos])) ++pos;
    };
    // An empty list is valid and means a value with no data; this is the one place where a missing
    // byte is allowed.
    skipBlanks();
    if (pos == list.size()) return true;
    while (true) {
        skipBlanks();
        int value = 0;
        int digits = 0;
        // Reads up to three digits so that "123" is seen as too long and refused, instead of being
        // split into 12 and 3.
        while (pos < list.size() && HexDigit(list[pos]) >= 0 && digits < 3) {
            value = value * 16 + HexDigit(list[pos++]);
            ++digits;
        }
        if (digits == 0 || digits > 2) {
            error = "bad byte in hex list";
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(value));
        skipBlanks();
        if (pos == list.size()) return true;
        if (list[pos] != ',') {
            error = "bad byte in hex list";
            return false;
        }
        // After a comma the loop expects another byte, so a list ending in a comma is refused with
        // digits == 0.
        ++pos;
    }
}

// Parses the text right of '=' into a value; *remove is set for "-".
bool ParseData(std::string_view text, uint32_t& type, std::vector<uint8_t>& data, bool& remove, std::string& error) {
    remove = false;
    data.clear();
    // A lone dash asks for removal; type is left as the caller set it.
    if (text == "-") {
        remove = true;
        return true;
    }
    if (!text.empty() && text.front() == '"') {
        size_t pos = 0;
        std::string s;
        if (!ReadQuoted(text, pos, s, error)) return false;
        if (!Trim(text.substr(pos)).empty()) {
            error = "text after the closing quote";
            return false;
        }
        type = kTypeSz;
        data.assign(s.begin(), s.end());
        // Registry strings carry their terminator as part of the data, so "ab" is stored as three
        // bytes and reported with size 3.
        data.push_back(0);
        return true;
    }
    if (StartsWithNoCase(text, "dword:")) {
        std::string_view digits = Trim(text.substr(6));
        // Eight digits fill 32 bits exactly, so the loop below cannot overflow.
        if (digits.empty() || digits.size() > 8) {
            error = "a dword needs 1 to 8 hex digits";
            return false;
        }
        uint32_t v = 0;
        for (char c : digits) {
            if (HexDigit(c) < 0) {
                error = "a dword needs 1 to 8 hex digits";
                return false;
            }
            v = v * 16 + static_cast<uint32_t>(HexDigit(c));
        }
        type = kTypeDword;
        // Stored low byte first, as Windows keeps a REG_DWORD: dword:00000102 becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return true;
    }
    if (StartsWithNoCase(text, "hex:")) {
        type = kTypeBinary;
        return ParseHexBytes(text.substr(4), data, error);
    }
    if (StartsWithNoCase(text, "hex(")) {
        const size_t close = text.find("):");
        // The number starts at index 4, so close == 4 means it is empty and close > 12 means more
        // than eight digits. In "hex(7):" close is 5 and the number is the one character "7".
        if (close == std::string_view::npos || close == 4 || close > 12) {
            error = "hex(N): needs a hex type number";
            return false;
        }
        uint32_t t = 0;
        for (char c : text.substr(4, close - 4)) {
            if (HexDigit(c) < 0) {
                error = "hex(N): needs a hex type number";
                return false;
            }
            t = t * 16 + static_cast<uint32_t>(HexDigit(c));
        }
        type = t;
        std::vector<uint8_t> raw;
        if (!ParseHexBytes(text.substr(close + 2), raw, error)) return false;
        // String types arrive as UTF-16LE and are narrowed; no terminator is added, so the data
        // has one only if the list held it.
        if (IsStringType(type)) {
            if (raw.size() % 2 != 0) {
                error = "UTF-16 text with an odd number of bytes";
                return false;
            }
            data = Utf16ToUtf8(raw.data(), raw.size());
        } else {
            data = std::move(raw);
        }
        return true;
    }
    error = "unknown value data (expected \"text\", dword:, hex:, hex(N): or -)";
    return false;
}

// Blank lines are kept, so that index + 1 is the line number in the file, as the error messages
// need. A final line feed adds no empty line. The views share the life of the text.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// --- Writing -------------------------------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view s) {
    out.push_back('"');
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// The quoted form can stand only for text with one terminator at its end, because ParseData adds
// exactly one. Bytes 41 00 qualify; 41 00 00, empty data or text with a line break go out as a hex
// list, which keeps every byte.
bool WritableAsText(const std::vector<uint8_t>& data) {
    if (data.empty() || data.back() != 0) return false;
    return std::none_of(data.begin(), data.end() - 1, [](uint8_t b) { return b == 0 || b == '\n' || b == '\r'; });
}

void AppendValue(std::string& out, const Value& v) {
    static const char kHex[] = "0123456789abcdef";
    const size_t lineStart = out.size();
    // The default value has an empty name and is written as @, which Parse reads back as an empty
    // name.
    if (v.name.empty()) {
        out += '@';
    } else {
        AppendQuoted(out, v.name);
    }
    out += '=';
    if (v.type == kTypeSz && WritableAsText(v.data)) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
        out += '\n';
        return;
    }
    // A dword of any other length cannot be shown as eight digits, so it falls through to hex(4):
    // with its bytes as they are.
    if (v.type == kTypeDword && v.data.size() == 4) {
        // The top byte is made unsigned before the shift; as a promoted int, a value of 0x80 or
        // more would run into the sign bit.
        const uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
        char buf[16];
        (void)std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(d));
        out += buf;
        out += '\n';
        return;
    }
    std::vector<uint8_t> bytes = IsStringType(v.type) ? Utf8ToUtf16(v.data) : v.data;
    if (v.type == kTypeBinary) {
        out += "hex:";
    } else {
        char buf[24];
        (void)std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        out += buf;
    }
    // regedit breaks hex lists before the 80th column; the parser joins them again.
    size_t column = out.size() - lineStart;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xF];
        column += 2;
        // No comma follows the last byte, since ParseHexBytes would then expect another one.
        if (i + 1 < bytes.size()) {
            out += ',';
            ++column;
            // A byte with its comma takes three columns, so a continuation line starting at 2
            // breaks after 25 bytes: 2 + 75 = 77. The backslash still fits before column 80.
            if (column > 75) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
    out += '\n';
}

void AppendKey(std::string& out, const Key& key, const std::string& path, bool isRoot) {
    // Subkeys get a section even without values, or empty keys would vanish on reload. The root is
    // skipped when it has none, as it exists anyway.
    if (!isRoot || !key.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const Value& v : key.values) AppendValue(out, v);
        out += '\n';
    }
    // Parents come before their children, and the path grows by one name per level.
    for (const auto& child : key.subKeys) AppendKey(out, *child, path + "\\" + child->name, false);
}

}  // namespace

// --- Key and Hive --------------------------------------------------------------------------------

Key* Key::FindSubKey(std::string_view childName) {
    for (auto& k : subKeys) {
        if (SameName(k->name, childName)) return k.get();
    }
    return nullptr;
}

// The cast is sound because the other overload changes nothing; it merely returns a mutable
// pointer, which becomes const again here.
const Key* Key::FindSubKey(std::string_view childName) const { return const_cast<Key*>(this)->FindSubKey(childName); }

// The pointer goes into the values vector, so adding or removing a value of this key can
// invalidate it.
const Value* Key::FindValue(std::string_view valueName) const {
    for (const Value& v : values) {
        if (SameName(v.name, valueName)) return &v;
    }
    return nullptr;
}

// An existing value is replaced in place and keeps its position and the spelling of its name; a
// new one goes to the end. Enumeration indexes thus stay steady when data is merely updated.
void Key::SetValue(std::string_view valueName, uint32_t type, std::vector<uint8_t> data) {
    for (Value& v : values) {
        if (SameName(v.name, valueName)) {
            v.type = type;
            v.data = std::move(data);
            return;
        }
    }
    values.push_back(Value{std::string(valueName), type, std::move(data)});
}

void Key::RemoveValue(std::string_view valueName) {
    values.erase(
        std::remove_if(values.begin(), values.end(), [&](const Value& v) { return SameName(v.name, valueName); }),
        values.end());
}

// An empty path yields the key itself; a missing part ends the walk with null.
const Key* Key::Find(std::string_view path) const {
    const Key* key = this;
    for (std::string_view part : SplitPath(path)) {
        key = key->FindSubKey(part);
        if (!key) return nullptr;
    }
    return key;
}

const Key* Hive::Find(std::string_view path) const { return root_.Find(path); }

// Builds the missing levels on the way down and returns the last one. Keys are held by unique_ptr,
// so pointers to them stay good while their siblings' vector grows.
Key* Hive::Create(std::string_view path) {
    Key* key = &root_;
    for (std::string_view part : SplitPath(path)) {
        Key* child = key->FindSubKey(part);
        if (!child) {
            key->subKeys.push_back(std::make_unique<Key>());
            child = key->subKeys.back().get();
            child->name = std::string(part);
        }
        key = child;
    }
    return key;
}

void Hive::DeleteTree(std::string_view path) {
    std::vector<std::string_view> parts = SplitPath(path);
    // An empty path clears the whole tree, but the root object itself stays at its address. Parse
    // refuses this case before it gets here.
    if (parts.empty()) {
        root_ = Key{};
        return;
    }
    Key* parent = &root_;
    // Walks to the parent of the last part, since that is what owns the key to be erased. If any
    // level is missing there is nothing to delete.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = parent->FindSubKey(parts[i]);
        if (!parent) return;
    }
    auto& list = parent->subKeys;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::unique_ptr<Key>& k) { return SameName(k->name, parts.back()); }),
               list.end());
}

// --- Win32-style answers -------------------------------------------------------------------------

long OpenKey(const Key& parent, const char* subKey, const Key** key) {
    if (!key) return kInvalidParameter;
    // A null or empty path opens the parent itself, as RegOpenKeyEx does.
    std::string_view path = subKey ? subKey : "";
    // Has to come before Find, which skips empty parts and would accept a leading backslash.
    if (!path.empty() && path.front() == '\\') return kBadPathname;
    const Key* found = parent.Find(path);
    // On failure *key keeps its old value.
    if (!found) return kFileNotFound;
    *key = found;
    return kSuccess;
}

long OpenKey(const Hive& hive, const char* subKey, const Key** key) { return OpenKey(hive.Root(), subKey, key); }

long QueryValue(const Key& key, const char* valueName, void* data, uint32_t* size) {
    // A null name means the default value, stored under the empty name.
    const Value* v = key.FindValue(valueName ? valueName : "");
    if (!v) return kFileNotFound;
    if (data && !size) return kInvalidParameter;
    const uint32_t needed = static_cast<uint32_t>(v->data.size());
    // With neither buffer nor size the call is just a test of whether the value exists.
    if (!size) return kSuccess;
    // A buffer that is too small gets no data, but *size tells the caller what to allocate. With a
    // null buffer the same size comes back with success.
    if (data && *size < needed) {
        *size = needed;
        return kMoreData;
    }
    if (data && needed > 0) std::memcpy(data, v->data.data(), needed);
    *size = needed;
    return kSuccess;
}

long EnumKey(const Key& key, uint32_t index, char* name, uint32_t* nameSize) {
    if (index >= key.subKeys.size()) return kNoMoreItems;
    if (!name || !nameSize) return kInvalidParameter;
    const std::string& n = key.subKeys[index]->name;
    // On input *nameSize counts room for the terminator, on output it does not: "abc" needs 4 and
    // reports 3. When the room is short, neither the name nor the size is touched.
    if (n.size() >= *nameSize) return kMoreData;
    std::memcpy(name, n.c_str(), n.size() + 1);
    *nameSize = static_cast<uint32_t>(n.size());
    return kSuccess;
}

long EnumValue(const Key& key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type, void* data,
               uint32_t* dataSize) {
    // Tested before the arguments, so running past the end reports kNoMoreItems even with null
    // pointers.
    if (index >= key.values.size()) return kNoMoreItems;
    if (!name || !nameSize || (data && !dataSize)) return kInvalidParameter;
    const Value& v = key.values[index];
    const uint32_t needed = static_cast<uint32_t>(v.data.size());
    // Set ahead of the size checks, so the caller learns the type even when kMoreData follows.
    if (type) *type = v.type;
    if (data && *dataSize < needed) {
        // Wine (and so the tests' other platform) reports the size but copies neither name nor data.
        *dataSize = needed;
        return kMoreData;
    }
    if (data && needed > 0) std::memcpy(data, v.data.data(), needed);
    if (dataSize) *dataSize = needed;
    if (v.name.size() >= *nameSize) {
        // As Wine: the name comes back cut to the buffer, the data as far as it fitted.
        if (*nameSize > 0) {
            std::memcpy(name, v.name.data(), *nameSize - 1);
            name[*nameSize - 1] = '\0';
        }
        return kMoreData;
    }
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    *nameSize = static_cast<uint32_t>(v.name.size());
    return kSuccess;
}

// --- File format ---------------------------------------------------------------------------------

bool Parse(std::string_view text, Hive& hive, std::string* error) {
    // Owns the converted text. The line views below point into it, so it has to live until the
    // function ends.
    std::string converted;
    if (text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0xFF && static_cast<uint8_t>(text[1]) == 0xFE) {
        // regedit itself exports UTF-16LE.
        std::vector<uint8_t> utf8 = Utf16ToUtf8(reinterpret_cast<const uint8_t*>(text.data()) + 2, text.size() - 2);
        converted.assign(utf8.begin(), utf8.end());
        text = converted;
    } else if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // Lines are applied to the hive as they are read and merge with what it already holds; after a
    // failure the changes from earlier lines remain.
    const std::vector<std::string_view> lines = SplitLines(text);
    auto fail = [&](size_t lineIndex, const std::string& message) {
        if (error) *error = "line " + std::to_string(lineIndex + 1) + ": " + message;
        return false;
    };
    if (lines.empty() || Trim(lines[0]) != kHeader) {
        return fail(0, "the first line must be \"" + std::string(kHeader) + "\"");
    }
    // Null while the section's values are to be ignored; inSection tells that state apart from
    // having seen no section yet, which is an error.
    Key* current = nullptr;
    bool inSection = false;  // values below a deleted key or another hive's section go nowhere
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t first = i;
        std::string_view line = Trim(lines[i]);
        // Blank and comment lines do not end a section.
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // Also catches a lone "[", whose last character is the bracket itself, so the substr
            // below has at least two characters to work with.
            if (line.back() != ']') return fail(i, "a section must end with ]");
            std::string_view path = line.substr(1, line.size() - 2);
            const bool remove = !path.empty() && path.front() == '-';
            if (remove) path.remove_prefix(1);
            const size_t slash = path.find('\\');
            const std::string_view hiveName = path.substr(0, slash);
            const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            inSection = true;
            // Cleared before DeleteTree, which may free the very key it points to.
            current = nullptr;
            if (!SameName(hiveName, kHiveName)) continue;
            if (remove) {
                if (SplitPath(rest).empty()) return fail(i, "the hive itself cannot be deleted");
                hive.DeleteTree(rest);
            } else {
                current = hive.Create(rest);
            }
            continue;
        }
        if (line.front() != '"' && line.front() != '@') return fail(i, "expected a [section] or a value line");
        if (!inSection) return fail(i, "a value before the first [section]");
        std::string name;
        size_t pos = 0;
        std::string message;
        if (line.front() == '@') {
            pos = 1;
        } else if (!ReadQuoted(line, pos, name, message)) {
            return fail(i, message);
        }
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        if (pos >= line.size() || line[pos] != '=') return fail(i, "expected = after the value name");
        ++pos;
        std::string dataText(Trim(line.substr(pos)));
        // Only hex data may continue on further lines; a quoted string ending in a backslash must
        // not swallow the next line.
        if (StartsWithNoCase(dataText, "hex")) {
            while (!dataText.empty() && dataText.back() == '\\' && i + 1 < lines.size()) {
                dataText.pop_back();
                dataText += Trim(lines[++i]);
            }
            if (!dataText.empty() && dataText.back() == '\\') return fail(i, "the file ends inside a hex list");
        }
        uint32_t type = 0;
        std::vector<uint8_t> data;
        bool removeValue = false;
        // Reports the line where the value began, as i has moved on to the last joined line.
        if (!ParseData(dataText, type, data, removeValue, message)) return fail(first, message);
        // Checked after parsing, so even an ignored section must be well formed.
        if (!current) continue;
        if (removeValue) {
            current->RemoveValue(name);
        } else {
            current->SetValue(name, type, std::move(data));
        }
    }
    return true;
}

// Names and quoted strings go out as the bytes held in the tree, with no byte order mark, which
// Parse accepts.
std::string Write(const Hive& hive) {
    std::string out(kHeader);
    out += "\n\n";
    AppendKey(out, hive.Root(), std::string(kHiveName), true);
    return out;
}

// *exists turns false only for a file that is not there; one that cannot be opened or read for
// another reason sets it to true, so a caller can tell "none yet" from "unreadable".
bool LoadFile(const std::string& path, Hive& hive, bool* exists, std::string* error) {
    if (exists) *exists = false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // Saved at once, because building the messages may change errno.
        const int e = errno;
        if (e == ENOENT) {
            if (error) *error = path + ": no such file";
            return false;
        }
        if (exists) *exists = true;
        if (error) *error = path + ": " + std::generic_category().message(e);
        return false;
    }
    if (exists) *exists = true;
    std::string text;
    char buf[16384];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    const bool readFailed = std::ferror(f) != 0;
    // Read only: nothing is lost by a failed close.
    (void)std::fclose(f);
    if (readFailed) {
        if (error) *error = path + ": read error";
        return false;
    }
    std::string message;
    if (!Parse(text, hive, &message)) {
        if (error) *error = path + ": " + message;
        return false;
    }
    return true;
}

// Writes a neighbouring ".new" file and renames it over the target, so a failed write leaves the
// old file as it was.
bool SaveFile(const std::string& path, const Hive& hive) {
    const std::string text = Write(hive);
    const std::string temporary = path + ".new";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closed even after a short write, and checked because buffered bytes may reach the disk only
    // now.
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace platform::regfile
