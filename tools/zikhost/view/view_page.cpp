// view_page.cpp - looking up the page's files (their texts are generated from view/page/ at build time).
#include "tools/zikhost/view/view_page.h"

#include <cstddef>

namespace zikhost {

extern const ViewPageFile kViewPageFiles[];
extern const size_t kViewPageFileCount;

const ViewPageFile* FindViewPageFile(const std::string& path) {
    for (size_t i = 0; i < kViewPageFileCount; ++i)
        if (path == kViewPageFiles[i].path) return &kViewPageFiles[i];
    return nullptr;
}

}  // namespace zikhost
