#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "config/severity_class.h"

namespace corvane {

// One stored event. The four texts keep the order of every stored line and
// every monitor message: time, priority, host, message.
struct EventRecord {
    std::string time;      // seconds since 1970 in decimal
    std::string priority;  // "Facility.Severity" or "Unknown"
    std::string host;      // dotted IPv4 address or resolved name
    std::string message;   // cleaned text, may hold commas

    bool operator==(const EventRecord&) const = default;
};

extern const std::array<const char*, 24> FacilityNames;
extern const std::array<const char*, 8> SeverityNames;

// pri < 0 means no PRI digits were found; values above 191 have no facility.
std::string DecodePriority(int pri);

// "YYYY-MM-DD.log" of the local date of t.
std::string DailyLogFileName(std::time_t t);

// Plain decimal-to-long conversion; anything not a number reads as 0.
long ParseEventTime(std::string_view text);

// Severity word of a priority text: the text after the first ".", or the
// whole text when there is no ".".
std::string_view SeverityText(std::string_view priority);
// Facility word: the text before the first ".", empty when there is none.
std::string_view FacilityText(std::string_view priority);

}  // namespace corvane
