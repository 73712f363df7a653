#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A pattern in which "*" stands for any run of characters; letters A to Z
// match regardless of case, every other byte only itself. Matching takes
// time linear in text plus pattern: the literal pieces between stars are
// found left to right with a prefix-function search, and a leftmost match of
// each piece never loses a match.
class WildcardPattern {
public:
    WildcardPattern() = default;
    explicit WildcardPattern(std::string_view pattern);
    bool Match(std::string_view text) const;
    bool MatchesEverything() const { return anything_; }

private:
    struct Piece {
        std::string text;          // folded to lower case
        std::vector<size_t> fail;  // prefix function of text
    };
    bool hasStar_ = false;
    bool anything_ = false;  // the pattern is only stars
    std::string head_;       // literal before the first star (or the whole pattern)
    std::string tail_;       // literal after the last star
    std::vector<Piece> middle_;
};

// True when the text matches the pattern (see WildcardPattern).
bool MatchWildcard(std::string_view text, std::string_view pattern);

}  // namespace corvane
