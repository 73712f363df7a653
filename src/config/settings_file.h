#pragma once

#include <string>

#include "config/settings.h"

namespace corvane {

constexpr const char* kSettingsFileName = "Corvane.ini";

// Reads the archive into `doc`; items an older version lacks keep their value
// in `doc`. On failure `doc` is untouched and `error` says what is wrong.
bool ReadSettingsFile(const std::string& path, CCorvaneDoc& doc, std::string* error);

// Writes the archive to a temporary file in the same folder and renames it
// over `path`. On failure the old file stays whole.
bool WriteSettingsFile(const std::string& path, const CCorvaneDoc& doc, std::string* error);

// Writes <dataFolder>/Corvane.ini. The caller asks a running service to
// reload only when this returns true.
bool SaveSettings(const std::string& dataFolder, const CCorvaneDoc& doc, std::string* error);

// Loads <dataFolder>/Corvane.ini into `doc`, or writes the defaults there when
// the file does not exist. A file that exists but cannot be read is left alone
// and `error` names it and says what is wrong.
bool OnNewDocument(const std::string& dataFolder, CCorvaneDoc& doc, std::string* error);

}  // namespace corvane
