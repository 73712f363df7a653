#pragma once

#include <string>
#include <vector>

namespace corvane {

// The values of "$host", "$date", "$priority" and "$message" for one event.
struct MacroValues {
    std::string host;
    std::string date;
    std::string priority;
    std::string message;
};

// Replaces the first "$host", then the first "$date", "$priority" and
// "$message" of the text as it stands after the step before. With `quoted`
// every value is wrapped in double quotes.
std::string ExpandMacros(std::string text, const MacroValues& values, bool quoted);

// The same replacements over words that are already split: each macro's
// first occurrence, searched word by word, gets its value inside that word,
// so a value is always part of exactly one argument whatever it holds.
std::vector<std::string> ExpandMacroWords(std::vector<std::string> words,
                                          const MacroValues& values);

}  // namespace corvane
