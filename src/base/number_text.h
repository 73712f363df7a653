#pragma once

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace corvane {

// Numbers in texts: decimal digits as std::from_chars reads them (a leading
// '-' for signed types only; no blanks, no '+'). Callers that accept more
// take it off before.

// The whole text as a number within [min, max]; nullopt for an empty text,
// any other byte, or a value out of range.
template <typename T>
std::optional<T> ParseNumber(std::string_view text, T min = std::numeric_limits<T>::lowest(),
                             T max = std::numeric_limits<T>::max()) {
    T value{};
    const char* const end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || at != end || value < min || value > max) return std::nullopt;
    return value;
}

// ParseNumber without limits into `out`, for readers that check a row of
// fields in one condition; `out` holds no meaningful value after false.
template <typename T>
bool ReadNumber(std::string_view text, T& out) {
    const std::optional<T> value = ParseNumber<T>(text);
    if (value) out = *value;
    return value.has_value();
}

// The number at the start of the text, whatever follows it; nullopt when the
// text starts with no digit or the number does not fit in T.
template <typename T>
std::optional<T> ParseLeadingNumber(std::string_view text) {
    T value{};
    const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc()) return std::nullopt;
    return value;
}

// The number at the start of the text as strtol reads it: blanks and a sign,
// then digits up to the first other byte; 0 without digits, and the limits of
// long for a number that does not fit.
inline long ParseLeadingLong(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (value > (std::numeric_limits<long>::max() - digit) / 10) {
            return negative ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace corvane
