// fuzz_zikhost_options.cpp - zikhost's option values. Thin on purpose: it reaches the parsing
// functions of zikhost's main.cpp as they are, with zikhost's own main renamed away.
#include <cstdint>
#include <cstdlib>
#include <string>

#define main zikhost_main
#include "tools/zikhost/commands/main.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Roi roi{};
    if (ParseRoi(text, roi) && (roi.x < 0 || roi.y < 0 || roi.width <= 0 || roi.height <= 0)) std::abort();
    ModeOf(text);
    return 0;
}
