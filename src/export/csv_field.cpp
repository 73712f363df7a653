/*
 * Writes one delimited-file field, wrapping it in double quotes only when it holds a quote, CR, LF
 * or a separator byte, and otherwise appending its bytes unchanged.
 */
#include "export/csv_field.h"

namespace corvane {

bool CsvFieldNeedsQuotes(std::string_view field, std::string_view separators) {
    for (char c : field) {
        if (c == '"' || c == '\r' || c == '\n') return true;
        if (separators.find(c) != std::string_view::npos) return true;
    }
    return false;
}

void AppendCsvField(std::string& out, std::string_view field, std::string_view separators) {
    if (!CsvFieldNeedsQuotes(field, separators)) {
        out.append(field);
        return;
    }
    out += '"';
    for (char c : field) {
        // Each inner quote is doubled, so a"b becomes "a""b" and a reader sees data rather than
        // the field's end.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace corvane
