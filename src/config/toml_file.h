#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/toml_settings.h"

namespace corvane {

constexpr const char* kTomlFileName = "corvane.toml";

// Reads the text of corvane.toml into `out`; sections the text lacks get
// their defaults. All or nothing: on failure `out` is untouched and the
// reason says "line N: reason". `notes` gets what is ignored (unknown keys).
Result<void> ParseTomlSettings(std::string_view text, TomlSettings& out,
                               std::vector<std::string>* notes = nullptr);

// The text of a file that holds `settings` and nothing else.
std::string FormatTomlSettings(const TomlSettings& settings);

// Reads the file at `path`; a missing file gives the defaults. Errors and
// notes name the file.
Result<void> ReadTomlFile(const std::string& path, TomlSettings& out,
                          std::vector<std::string>* notes = nullptr);

// Writes every section whose value differs between `before` and `after`
// into the file as it is on disk now and replaces the file atomically (mode
// 0660). Sections that did not change and keys Corvane does not know stay as
// they are; with no change the file is not touched at all. `onDisk` gets
// what the file holds afterwards. Refuses a file that does not parse.
Result<void> WriteTomlChanges(const std::string& path, const TomlSettings& before,
                              const TomlSettings& after, TomlSettings* onDisk);

}  // namespace corvane
