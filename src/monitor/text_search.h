#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Substring search that ignores the case of ASCII letters. Bytes of UTF-8
// sequences are compared as they are, so a match never starts or ends inside
// a multi-byte letter that the needle does not hold.
class FoldedSearch {
public:
    explicit FoldedSearch(std::string_view needle = {});

    bool Empty() const { return needle_.empty(); }
    bool In(std::string_view text) const;

private:
    std::string needle_;                // ASCII letters in lower case
    std::array<uint32_t, 256> skip_{};  // Horspool shifts, by folded byte
};

// ASCII case-insensitive equality.
bool EqualsFolded(std::string_view a, std::string_view b);

}  // namespace corvane
