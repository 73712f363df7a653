#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "config/settings.h"

namespace corvane {

// The two settings files of the data folder, Corvane.ini and corvane.toml,
// read and written as one: a process applies both or neither.

// Start: corvane.toml (absent = defaults) and Corvane.ini (written with the
// defaults when missing) into `doc`. Fails naming the file and what is
// wrong; `doc` is then untouched. `notes` gets what was ignored.
Result<void> LoadSettingsFiles(const std::string& folder, CCorvaneDoc& doc,
                               std::vector<std::string>* notes = nullptr);

// Reload: both files read over a copy of `running` (items an older
// Corvane.ini lacks keep their running values). A failure leaves `next` alone.
Result<void> ReloadSettingsFiles(const std::string& folder, const CCorvaneDoc& running,
                                 CCorvaneDoc& next, std::vector<std::string>* notes = nullptr);

// The writing part of a commit: the corvane.toml sections that differ
// between `before` and `doc` (keys Corvane does not know stay), then
// Corvane.ini. Afterwards doc.toml is what corvane.toml holds.
Result<void> WriteSettingsFiles(const std::string& folder, const CCorvaneDoc& before,
                                CCorvaneDoc& doc);

}  // namespace corvane
