/*
 * Holds the severity level names and splits stored command texts into their parts.
 */
#include "config/settings.h"

namespace corvane {

const std::array<const char*, 3> SeverityLevelNames = {"Normal", "Moderate", "Severe"};

std::vector<std::string> SplitCommandParts(const std::string& text, int count) {
    std::vector<std::string> parts;
    std::string_view rest = text;
    for (int i = 0; i < count; ++i) {
        size_t semi = rest.find(';');
        // Text after the last ";" is dropped: "a;b" with count 3 gives "a", "", "".
        if (semi == std::string_view::npos) {
            parts.emplace_back();
            continue;
        }
        parts.emplace_back(rest.substr(0, semi));
        rest.remove_prefix(semi + 1);
    }
    return parts;
}

}  // namespace corvane
