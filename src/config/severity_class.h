#pragma once

#include <array>
#include <string_view>

namespace corvane {

// The nine classes of event priority; the settings give each its level,
// removal age, alert and tone.
enum class SeverityClass : int {
    Emergency = 0,
    Alert,
    Critical,
    Error,
    Warning,
    Notice,
    Information,
    Debug,
    Unknown,
};
constexpr int kSeverityClassCount = 9;

// Class words in their fixed order ("Information" matches "Informational").
extern const std::array<const char*, kSeverityClassCount> SeverityClassWords;

// First class word found anywhere in the text, case-sensitively; none gives Unknown.
SeverityClass ClassifySeverity(std::string_view priority);

}  // namespace corvane
