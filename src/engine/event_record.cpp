#include "engine/event_record.h"

#include <cstdio>

namespace corvane {

const std::array<const char*, 24> FacilityNames = {
    "Kernel", "User",   "Mail",     "System", "Security", "Internal", "Printer", "News",
    "UUCP",   "Clock",  "Security", "FTP",    "NTP",      "Audit",    "Alert",   "Clock",
    "Local0", "Local1", "Local2",   "Local3", "Local4",   "Local5",   "Local6",  "Local7",
};

const std::array<const char*, 8> SeverityNames = {
    "Emergency", "Alert", "Critical", "Error", "Warning", "Notice", "Informational", "Debug",
};

std::string DecodePriority(int pri) {
    if (pri < 0 || pri > 191) return "Unknown";
    std::string text = FacilityNames[pri / 8];
    text += '.';
    text += SeverityNames[pri % 8];
    return text;
}

std::string DailyLogFileName(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d.log", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return name;
}

long ParseEventTime(std::string_view text) {
    // Like strtol: optional blanks and sign, then digits; stops at the first other byte.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (value > (__LONG_MAX__ - digit) / 10) return negative ? -__LONG_MAX__ - 1 : __LONG_MAX__;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::string_view SeverityText(std::string_view priority) {
    size_t dot = priority.find('.');
    return dot == std::string_view::npos ? priority : priority.substr(dot + 1);
}

std::string_view FacilityText(std::string_view priority) {
    size_t dot = priority.find('.');
    return dot == std::string_view::npos ? std::string_view{} : priority.substr(0, dot);
}

}  // namespace corvane
