// text_table.h - columns aligned for the terminal.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zikhost {

// "a, b, c".
std::string Joined(const std::vector<std::string>& texts);

class TextTable {
public:
    explicit TextTable(std::vector<std::string> header) { rows_.push_back(std::move(header)); }
    void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    // A line printed as it is after the row added last (a note that belongs to that row).
    void AddNote(std::string note) { notes_.push_back({rows_.size() - 1, std::move(note)}); }
    void Print(FILE* out) const;

private:
    struct Note {
        size_t afterRow;
        std::string text;
    };
    std::vector<std::vector<std::string>> rows_;
    std::vector<Note> notes_;
};

}  // namespace zikhost
