// text_table.cpp - printing aligned columns.
#include "tools/zikhost/host/text_table.h"

#include <algorithm>

namespace zikhost {

// Joins texts with commas and prints rows as aligned columns, in two passes because a column's
// width is known only after every row was measured.
std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

void TextTable::Print(FILE* out) const {
    std::vector<size_t> widths;
    for (const auto& row : rows_) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    // Moves only forward across the rows, so notes_ has to be ordered by afterRow.
    size_t note = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        std::string line;
        for (size_t i = 0; i < rows_[r].size(); ++i) {
            line += rows_[r][i];
            // A 3-character cell in a 5-wide column gets 4 blanks; the last cell gets none.
            if (i + 1 < rows_[r].size()) line += std::string(widths[i] - rows_[r][i].size() + 2, ' ');
        }
        std::fprintf(out, "%s\n", line.c_str());
        for (; note < notes_.size() && notes_[note].afterRow == r; ++note)
            std::fprintf(out, "%s\n", notes_[note].text.c_str());
    }
}

}  // namespace zikhost
