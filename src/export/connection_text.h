#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The connection text the database export opens: the stored location with an
// "ODBC;" prefix and every DSN keyword removed, all other keywords (DRIVER
// included) kept as stored, each ended by ";". The service does not see a
// user's data sources, so the export always connects DSN-less.
std::string BuildConnectionText(const std::string& dbLocation);

// The "key=value" attributes of a connection text in order, trimmed, without
// an "ODBC;" prefix; a value in braces may hold ";".
std::vector<std::string> SplitConnectionAttributes(const std::string& text);
// The key of one attribute in upper case.
std::string ConnectionAttributeKey(std::string_view attribute);

// The text with the options that make the SQLite and PostgreSQL drivers hand
// out a result row by row (StepAPI; a server cursor read in blocks). Their
// default holds a whole result in memory: a table of millions of rows would
// cost gigabytes. A stored location often names the default explicitly (the
// driver reports every option it used), so these values win. Texts for other
// drivers come back unchanged.
std::string WithStreamedResults(const std::string& text);

}  // namespace corvane
