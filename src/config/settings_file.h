#pragma once

#include <string>

#include "base/result.h"
#include "config/settings.h"

namespace corvane {

constexpr const char* kSettingsFileName = "Corvane.ini";

// Reads the archive into `doc`; items an older version lacks keep their value
// in `doc`. On failure `doc` is untouched and the reason says what is wrong.
Result<void> ReadSettingsFile(const std::string& path, CCorvaneDoc& doc);

// Writes the archive to a temporary file in the same folder and renames it
// over `path`. On failure the old file stays whole.
Result<void> WriteSettingsFile(const std::string& path, const CCorvaneDoc& doc);

// Writes <dataFolder>/Corvane.ini. The caller asks a running service to
// reload only when this worked.
Result<void> WriteSettingsFileIn(const std::string& dataFolder, const CCorvaneDoc& doc);

// Loads <dataFolder>/Corvane.ini into `doc`, or writes the defaults there when
// the file does not exist. A file that exists but cannot be read is left alone
// and the reason names it and says what is wrong.
Result<void> OnNewDocument(const std::string& dataFolder, CCorvaneDoc& doc);

}  // namespace corvane
