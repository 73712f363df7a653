#pragma once

#include <string_view>
#include <vector>

namespace corvane {

// The parts of `line` between the `separator`s, empty ones included: "a  b"
// split at ' ' gives "a", "", "b", and an empty line one empty part.
inline std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(separator, start);
        fields.push_back(line.substr(start, at - start));
        if (at == std::string_view::npos) return fields;
        start = at + 1;
    }
}

}  // namespace corvane
