#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Appends one field of a delimited file. The field is quoted (RFC 4180:
// surrounded by double quotes, inner quotes doubled) when it holds one of the
// separator bytes, a double quote or a line break, so a reader splits it back
// into the same fields. `separators` lists the bytes that separate fields.
void AppendCsvField(std::string& out, std::string_view field, std::string_view separators);

// True when AppendCsvField would quote the field.
bool CsvFieldNeedsQuotes(std::string_view field, std::string_view separators);

}  // namespace corvane
