// view_page.h - the live view's page: plain HTML, CSS and JavaScript from tools/zikhost/view/page/,
// built into the program.
#pragma once

#include <string>

namespace zikhost {

struct ViewPageFile {
    const char* path;  // "/index.html", ...
    const char* contentType;
    const char* text;
};

// The file served at `path`; null when there is none.
const ViewPageFile* FindViewPageFile(const std::string& path);

}  // namespace zikhost
