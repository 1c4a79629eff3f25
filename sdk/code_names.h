// code_names.h - a table of the SDK's names for its codes, generated from one X-macro list, and
// its look-up.
#pragma once

#include <cstddef>

template <typename Code>
struct CodeName {
    Code code;
    const char* name;
};

// The X-macro row of a list of (name, code) pairs.
#define KVX_CODE_NAME_ROW(name, code) {code, #name},

// The name of `code` in `rows`, or `unknown` when no row has it.
template <typename Code, size_t N>
const char* NameOfCode(const CodeName<Code> (&rows)[N], Code code, const char* unknown) {
    for (const CodeName<Code>& row : rows)
        if (row.code == code) return row.name;
    return unknown;
}
