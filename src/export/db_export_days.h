#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/db_sync_state.h"

namespace corvane {

// The local day a log file "YYYY-MM-DD.log" holds: [start, end) in seconds.
std::optional<std::pair<int64_t, int64_t>> LogFileDay(const std::string& name);

// True when every date text of the pattern names its day (year, month and
// day), so the rows of one day are found by the day's texts alone.
bool DateTextNamesTheDay(const std::string& pattern);

// Every date text the pattern gives to a second of [start, end), each once.
std::vector<std::string> DateTextsOfDay(int64_t start, int64_t end, const std::string& pattern);

// The synced files that were rewritten (another file under the name, or
// shorter than synced) or deleted since.
std::vector<std::string> RewrittenFiles(const std::string& dataFolder, const DbSyncState& state);

}  // namespace corvane
