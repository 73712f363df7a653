#pragma once

#include <string>
#include <vector>

namespace corvane {

// Rows as tab-separated text with a header line, as a spreadsheet pastes
// them. Tabs and line breaks inside a field become blanks, so every row
// stays one line.
std::string RowsAsTabText(const std::vector<std::string>& header,
                          const std::vector<std::vector<std::string>>& rows);

}  // namespace corvane
