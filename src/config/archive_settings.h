#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "config/settings.h"

namespace corvane {

// The bytes of the settings archive in the current layout, version "4.7".
// Maps are written in the order they hold their entries (sorted by name).
std::string WriteSettingsArchive(const CCorvaneDoc& doc);

// Reads an archive of any known version into `doc`. Items the file's version
// does not hold keep their value in `doc`. All or nothing: on failure `doc` is
// untouched and `error` says what is wrong and where.
Result<void> ReadSettingsArchive(std::string_view bytes, CCorvaneDoc& doc);

// The number at the start of a version text ("4.7", "3.5"); 0 when none.
double SettingsVersionNumber(std::string_view version);

}  // namespace corvane
