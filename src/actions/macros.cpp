/*
 * Substitutes event values for the $-macros, either in raw text or inside already split words,
 * using one table that pairs each name with a member pointer into MacroValues.
 */
#include "actions/macros.h"

#include <array>
#include <string_view>

namespace corvane {
namespace {

struct Macro {
    std::string_view name;
    const std::string MacroValues::*value;
};
// The order of replacement matters: a later macro is searched in the text
// the earlier ones left.
constexpr std::array<Macro, 4> kMacros{{{"$host", &MacroValues::host},
                                        {"$date", &MacroValues::date},
                                        {"$priority", &MacroValues::priority},
                                        {"$message", &MacroValues::message}}};

}  // namespace

std::string ExpandMacros(std::string text, const MacroValues& values, bool quoted) {
    for (const Macro& macro : kMacros) {
        size_t at = text.find(macro.name);
        if (at == std::string::npos) continue;
        const std::string& value = values.*macro.value;
        text.replace(at, macro.name.size(), quoted ? "\"" + value + "\"" : value);
    }
    return text;
}

std::vector<std::string> ExpandMacroWords(std::vector<std::string> words,
                                          const MacroValues& values) {
    for (const Macro& macro : kMacros) {
        for (auto& word : words) {
            size_t at = word.find(macro.name);
            if (at == std::string::npos) continue;
            word.replace(at, macro.name.size(), values.*macro.value);
            // Stops at the first word holding the macro, so each macro fills at most one word; the
            // next macro searches again from the first word.
            break;
        }
    }
    return words;
}

}  // namespace corvane
