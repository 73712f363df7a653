// The linear "*" matcher agrees with a plain dynamic-programming matcher.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/wildcard.h"

namespace {

char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool Reference(std::string_view text, std::string_view pattern) {
    // row[j]: pattern[0, i) matches text[0, j)
    std::vector<char> row(text.size() + 1, 0), next(text.size() + 1);
    row[0] = 1;
    for (char p : pattern) {
        if (p == '*') {
            next[0] = row[0];
            for (size_t j = 1; j <= text.size(); ++j) next[j] = next[j - 1] || row[j];
        } else {
            next[0] = 0;
            for (size_t j = 1; j <= text.size(); ++j)
                next[j] = row[j - 1] && Fold(text[j - 1]) == Fold(p);
        }
        row.swap(next);
    }
    return row[text.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Pattern and text are split at the first NUL byte.
    const std::string_view all(reinterpret_cast<const char*>(data), size > 512 ? 512 : size);
    const size_t cut = all.find('\0');
    const std::string_view pattern = all.substr(0, cut);
    const std::string_view text = cut == std::string_view::npos ? "" : all.substr(cut + 1);
    if (corvane::MatchWildcard(text, pattern) != Reference(text, pattern)) std::abort();
    return 0;
}
