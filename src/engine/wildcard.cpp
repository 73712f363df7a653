#include "engine/wildcard.h"

#include <cstdint>
#include <cstring>

namespace corvane {
namespace {

inline char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Fold(c);
    return out;
}

bool EqualFolded(std::string_view text, std::string_view folded) {
    if (text.size() != folded.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (Fold(text[i]) != folded[i]) return false;
    }
    return true;
}

// The first position in text[from, to) whose byte may fold to `first` (a
// folded byte), or `to`. Eight bytes a step: a byte b may fold to it only
// when b | 0x20 equals first | 0x20, which is true of few others.
size_t SkipTo(std::string_view text, size_t from, size_t to, char first) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    const uint64_t wanted = kOnes * static_cast<uint8_t>(first | 0x20);
    size_t i = from;
    for (; i + 8 <= to; i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        const uint64_t diff = (word | (kOnes * 0x20)) ^ wanted;
        // A zero byte in diff: a candidate within these eight.
        if ((diff - kOnes) & ~diff & kHighs) break;
    }
    for (; i < to; ++i) {
        if ((text[i] | 0x20) == (first | 0x20)) return i;
    }
    return to;
}

// Position just past the first occurrence of `piece` in text[from, to), or
// npos. Knuth-Morris-Pratt over folded bytes; with nothing matched yet, the
// search skips ahead to a byte that can start the piece.
size_t FindAfter(std::string_view text, size_t from, size_t to, const std::string& piece,
                 const std::vector<size_t>& fail) {
    size_t k = 0;
    for (size_t i = from; i < to; ++i) {
        if (k == 0) {
            i = SkipTo(text, i, to, piece[0]);
            if (i == to) break;
        }
        const char c = Fold(text[i]);
        while (k > 0 && piece[k] != c) k = fail[k - 1];
        if (piece[k] == c) ++k;
        if (k == piece.size()) return i + 1;
    }
    return std::string_view::npos;
}

}  // namespace

WildcardPattern::WildcardPattern(std::string_view pattern) {
    const size_t first = pattern.find('*');
    if (first == std::string_view::npos) {
        head_ = Folded(pattern);
        return;
    }
    hasStar_ = true;
    const size_t last = pattern.rfind('*');
    head_ = Folded(pattern.substr(0, first));
    tail_ = Folded(pattern.substr(last + 1));
    anything_ = head_.empty() && tail_.empty();
    size_t pos = first + 1;
    while (pos <= last) {
        const size_t star = pattern.find('*', pos);
        if (star > pos) {
            Piece piece;
            piece.text = Folded(pattern.substr(pos, star - pos));
            piece.fail.assign(piece.text.size(), 0);
            for (size_t i = 1, k = 0; i < piece.text.size(); ++i) {
                while (k > 0 && piece.text[i] != piece.text[k]) k = piece.fail[k - 1];
                if (piece.text[i] == piece.text[k]) ++k;
                piece.fail[i] = k;
            }
            anything_ = false;
            middle_.push_back(std::move(piece));
        }
        pos = star + 1;
    }
}

bool WildcardPattern::Match(std::string_view text) const {
    if (!hasStar_) return EqualFolded(text, head_);
    if (anything_) return true;
    if (text.size() < head_.size() + tail_.size()) return false;
    if (!EqualFolded(text.substr(0, head_.size()), head_)) return false;
    const size_t end = text.size() - tail_.size();
    if (!EqualFolded(text.substr(end), tail_)) return false;
    size_t pos = head_.size();
    for (const Piece& piece : middle_) {
        pos = FindAfter(text, pos, end, piece.text, piece.fail);
        if (pos == std::string_view::npos) return false;
    }
    return true;
}

bool MatchWildcard(std::string_view text, std::string_view pattern) {
    if (pattern == "*") return true;
    return WildcardPattern(pattern).Match(text);
}

}  // namespace corvane
