/*
 * Maps an event's priority text to one of the nine severity classes by searching it for each class
 * word in turn.
 */
#include "config/severity_class.h"

namespace corvane {

const std::array<const char*, kSeverityClassCount> SeverityClassWords = {
    "Emergency", "Alert",       "Critical", "Error",   "Warning",
    "Notice",    "Information", "Debug",    "Unknown",
};

SeverityClass ClassifySeverity(std::string_view priority) {
    // Words are tried in class order, not text order, so "Critical Alert" gives Alert; the last
    // word, "Unknown", is never searched for.
    for (int i = 0; i < kSeverityClassCount - 1; ++i) {
        if (priority.find(SeverityClassWords[i]) != std::string_view::npos) {
            return static_cast<SeverityClass>(i);
        }
    }
    return SeverityClass::Unknown;
}

}  // namespace corvane
