#pragma once

#include <string>
#include <vector>

#include "config/settings.h"

namespace corvane {

// The two settings files of the data folder, Corvane.ini and corvane.toml,
// read and written as one: a process applies both or neither.

// Start: corvane.toml (absent = defaults) and Corvane.ini (written with the
// defaults when missing) into `doc`. False with `error` naming the file and
// what is wrong; `doc` is then untouched. `notes` gets what was ignored.
bool LoadSettingsFiles(const std::string& folder, CCorvaneDoc& doc, std::string* error,
                       std::vector<std::string>* notes = nullptr);

// Reload: both files read over a copy of `running` (items an older
// Corvane.ini lacks keep their running values). False leaves `next` alone.
bool ReloadSettingsFiles(const std::string& folder, const CCorvaneDoc& running, CCorvaneDoc& next,
                         std::string* error, std::vector<std::string>* notes = nullptr);

// Save: the corvane.toml sections that differ between `before` and `doc`
// (keys Corvane does not know stay), then Corvane.ini. Afterwards doc.toml
// is what corvane.toml holds.
bool SaveSettingsFiles(const std::string& folder, const CCorvaneDoc& before, CCorvaneDoc& doc,
                       std::string* error);

}  // namespace corvane
