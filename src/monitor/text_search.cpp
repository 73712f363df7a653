/*
 * Implements case-folded substring search with a Horspool skip table built once per needle, plus
 * folded equality. kFold maps only A to Z onto a to z and leaves every other byte unchanged.
 */
#include "monitor/text_search.h"

#include <cstring>

namespace corvane {

namespace {

constexpr std::array<unsigned char, 256> MakeFold() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return t;
}
constexpr std::array<unsigned char, 256> kFold = MakeFold();

inline unsigned char Fold(char c) {
    return kFold[static_cast<unsigned char>(c)];
}

}  // namespace

FoldedSearch::FoldedSearch(std::string_view needle) {
    needle_.reserve(needle.size());
    for (char c : needle) needle_ += static_cast<char>(Fold(c));
    const size_t m = needle_.size();
    // An empty needle gets shift 1, so the table never holds zero.
    skip_.fill(static_cast<uint32_t>(m == 0 ? 1 : m));
    // The last byte's shift stays m: it is the one compared first.
    for (size_t i = 0; i + 1 < m; ++i) {
        skip_[static_cast<unsigned char>(needle_[i])] = static_cast<uint32_t>(m - 1 - i);
    }
}

bool FoldedSearch::In(std::string_view text) const {
    const size_t m = needle_.size();
    if (m == 0) return true;
    const size_t n = text.size();
    if (n < m) return false;
    const char* h = text.data();
    // One-byte needles skip the table: memchr looks for the lower form and, for letters, the upper
    // form too.
    if (m == 1) {
        const char lower = needle_[0];
        const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 32) : lower;
        return std::memchr(h, lower, n) || (upper != lower && std::memchr(h, upper, n));
    }
    const unsigned char last = static_cast<unsigned char>(needle_[m - 1]);
    const char* nd = needle_.data();
    for (size_t i = 0; i + m <= n;) {
        const unsigned char c = Fold(h[i + m - 1]);
        if (c == last) {
            size_t k = 0;
            while (k + 1 < m && Fold(h[i + k]) == static_cast<unsigned char>(nd[k])) ++k;
            if (k + 1 == m) return true;
        }
        // For example, with needle "abc" in "xxqabc", the window end 'q' is not in the needle, so
        // i jumps by 3 straight to the match.
        i += skip_[c];
    }
    return false;
}

bool EqualsFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

}  // namespace corvane
