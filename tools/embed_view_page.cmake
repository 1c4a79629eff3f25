# Writes OUTPUT, a C++ file that holds the live view's page files (FILES, a ;-list of paths) as
# zero-terminated byte arrays with their content types, for view_page.cpp to look up.
set(arrays "")
set(rows "")
set(index 0)
foreach(path ${FILES})
  get_filename_component(name "${path}" NAME)
  get_filename_component(extension "${path}" LAST_EXT)
  if(extension STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(extension STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(extension STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  else()
    message(FATAL_ERROR "${path}: no content type for ${extension}")
  endif()
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char kFile${index}[] = {${bytes}0};\n")
  string(APPEND rows "    {\"/${name}\", \"${type}\", reinterpret_cast<const char*>(kFile${index})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from tools/zikhost/view/page/ by tools/embed_view_page.cmake: edit those files instead.
#include \"tools/zikhost/view/view_page.h\"

#include <cstddef>

namespace zikhost {

namespace {
${arrays}}  // namespace

extern const ViewPageFile kViewPageFiles[] = {
${rows}};
extern const size_t kViewPageFileCount = ${index};

}  // namespace zikhost
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
