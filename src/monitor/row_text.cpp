/*
 * Builds clipboard text: the header line, then one line per row, with fields joined by tabs and
 * each line ended by a newline.
 */
#include "monitor/row_text.h"

namespace corvane {

namespace {
void AppendLine(std::string& out, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += '\t';
        // For example, the field "a\tb" is written as "a b".
        for (char c : fields[i]) out += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
    }
    out += '\n';
}
}  // namespace

std::string RowsAsTabText(const std::vector<std::string>& header,
                          const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    AppendLine(out, header);
    for (const auto& row : rows) AppendLine(out, row);
    return out;
}

}  // namespace corvane
