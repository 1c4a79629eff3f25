// fuzz_reg_file.cpp - the .reg file reader: any text parses or is refused with a line number, and
// whatever it read is written back to a text that reads to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/reg_file.h"

namespace regfile = platform::regfile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    regfile::Hive hive;
    std::string error;
    regfile::Parse(text, hive, &error);
    const std::string written = regfile::Write(hive);
    regfile::Hive again;
    if (!regfile::Parse(written, again, &error) || regfile::Write(again) != written) std::abort();
    // The query rules on whatever tree came out: a size question, then a buffer of that size.
    const regfile::Key* key = nullptr;
    if (regfile::OpenKey(hive, "SOFTWARE\\velmira\\ZIK\\AdapterKorvex", &key) == regfile::kSuccess && key) {
        uint32_t needed = 0;
        if (regfile::QueryValue(*key, "EnableLog", nullptr, &needed) == regfile::kSuccess) {
            std::string buffer(needed, '\0');
            uint32_t got = needed;
            if (regfile::QueryValue(*key, "EnableLog", needed ? &buffer[0] : nullptr, &got) != regfile::kSuccess &&
                needed > 0)
                std::abort();
        }
    }
    char name[16];
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t nameSize = sizeof name;
        if (regfile::EnumKey(hive.Root(), i, name, &nameSize) == regfile::kNoMoreItems) break;
    }
    return 0;
}
