#pragma once

#include <string>

namespace corvane {

// The connection text the database export opens: the stored location with an
// "ODBC;" prefix and every DSN keyword removed, all other keywords (DRIVER
// included) kept as stored, each ended by ";". The service does not see a
// user's data sources, so the export always connects DSN-less.
std::string BuildConnectionText(const std::string& dbLocation);

}  // namespace corvane
