#include "engine/event_record.h"

#include <cstdio>

#include "base/number_text.h"

namespace corvane {

const std::array<const char*, 24> FacilityNames = {
    "Kernel", "User",   "Mail",     "System", "Security", "Internal", "Printer", "News",
    "UUCP",   "Clock",  "Security", "FTP",    "NTP",      "Audit",    "Alert",   "Clock",
    "Local0", "Local1", "Local2",   "Local3", "Local4",   "Local5",   "Local6",  "Local7",
};

const std::array<const char*, 8> SeverityNames = {
    "Emergency", "Alert", "Critical", "Error", "Warning", "Notice", "Informational", "Debug",
};

// PRI 13 gives facility entry 13/8 = 1 and severity entry 13%8 = 5, joined by a dot; 191 is the
// last PRI with both.
std::string DecodePriority(int pri) {
    if (pri < 0 || pri > 191) return "Unknown";
    std::string text = FacilityNames[pri / 8];
    text += '.';
    text += SeverityNames[pri % 8];
    return text;
}

std::string DailyLogFileName(std::time_t t) {
    std::tm local{};
    // The file name follows the local calendar date, not UTC.
    localtime_r(&t, &local);
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d.log", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return name;
}

long ParseEventTime(std::string_view text) {
    return ParseLeadingLong(text);
}

std::string_view SeverityText(std::string_view priority) {
    size_t dot = priority.find('.');
    // A priority of "Unknown" has no dot and comes back whole, while FacilityText gives it an
    // empty facility.
    return dot == std::string_view::npos ? priority : priority.substr(dot + 1);
}

std::string_view FacilityText(std::string_view priority) {
    size_t dot = priority.find('.');
    return dot == std::string_view::npos ? std::string_view{} : priority.substr(0, dot);
}

}  // namespace corvane
