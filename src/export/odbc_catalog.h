#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace corvane {

// What unixODBC offers: installed drivers and configured data sources.
struct OdbcDataSource {
    std::string name;
    std::string driver;
};
std::vector<std::string> ListOdbcDrivers();
std::vector<OdbcDataSource> ListOdbcDataSources();
// A driver that keeps its database in a local file (SQLite).
bool IsLocalFileDriver(const std::string& driver);

// The keywords the data-source dialog fills; empty ones are left out.
struct ConnectionFields {
    std::string dataSource;  // when set, the text names it instead of a driver
    std::string driver;
    std::string server, port, database, user, password;
};
std::string BuildConnectionFields(const ConnectionFields& fields);
// The fields a stored text carries (DRIVER, DSN, SERVER, PORT, DATABASE or
// DBQ, UID or USER, PWD or PASSWORD).
ConnectionFields ParseConnectionFields(const std::string& text);

// Opens `text` and, when that works, gives the full text to store: the
// keywords of `text`, then those the driver reported, DSN replaced by
// DRIVER={driver}, so the service (which does not see a user's data sources)
// can open it. A failure carries the driver's diagnostics.
Result<std::string> CheckOdbcConnection(const std::string& text, const std::string& driver,
                                        int timeoutSeconds = 10);

// The text with the value of PWD/PASSWORD shown as "********".
std::string MaskConnectionPassword(const std::string& text);
// An edited masked text with the masked values put back from `original`.
std::string UnmaskConnectionPassword(const std::string& edited, const std::string& original);

}  // namespace corvane
