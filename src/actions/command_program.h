#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A path as one command word: unchanged when it needs no quoting, else in
// double quotes with " and \ escaped, so a blank does not split it.
std::string QuoteCommandWord(const std::string& path);

// The program the command text starts: its first word, as the run worker
// splits it. Empty when the text has none.
std::string CommandProgram(std::string_view command);

// Whether `program` names an executable file: a path with "/" is checked
// itself, a bare name is looked for in `searchPath` (a PATH value).
bool IsExecutableProgram(const std::string& program, const std::string& searchPath);

}  // namespace corvane
