// version_texts_win32.cpp - the string table of a version resource, through the version API.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <memory>
#include <new>

#include "platform/support/version_texts.h"

namespace platform {

bool ReadVersionText(const std::string& path, const char* name, std::string& text) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return false;
    std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
    if (!block || !GetFileVersionInfoA(path.c_str(), 0, size, block.get())) return false;

    // The string table is found under the language and code page the resource names first.
    struct Translation {
        WORD language, codePage;
    };
    void* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.get(), "\\VarFileInfo\\Translation", &translations, &length) ||
        length < sizeof(Translation)) {
        return false;
    }
    const Translation first = *static_cast<const Translation*>(translations);
    char query[128];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", first.language, first.codePage, name);
    void* value = nullptr;
    if (!VerQueryValueA(block.get(), query, &value, &length) || !value) return false;
    // The length counts the terminating zero when there is one.
    text.assign(static_cast<const char*>(value), length);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return true;
}

}  // namespace platform
