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

}  // namespace corvane
