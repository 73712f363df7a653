#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace corvane {

// The one rendering of an event time. An empty pattern gives the locale's
// date and time ("%x %X"); "%#H %#I %#M %#S" are the unpadded hour, 12-hour
// hour, minute and second. Times that cannot be converted give
// "Invalid DateTime".
std::string FormatDisplayDate(int64_t time, const std::string& pattern);

// The inverse of FormatDisplayDate for the same pattern: the text read as a
// local date and time (daylight saving decided by the system). A text that
// cannot be read, or a moment before 1970, gives 0.
int64_t ParseDisplayDate(const std::string& text, const std::string& pattern);

// "dd.MM.yyyy" + "h:mm:ss AM/PM" -> "%d.%m.%Y %#I:%M:%S %p".
std::string UserNotationToStored(const std::string& datePart, const std::string& timePart);

// "%m/%d/%Y %#I:%#M:%#S %p" -> {"MM/dd/yyyy", "h:m:s AM/PM"}.
std::pair<std::string, std::string> StoredToUserNotation(const std::string& stored);

// Replaces every occurrence of `from` by `to`, left to right; returns the count.
int ReplaceAll(std::string& text, const std::string& from, const std::string& to);

}  // namespace corvane
