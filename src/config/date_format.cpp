/*
 * Converts event times to and from text with a strftime-style pattern, and translates patterns
 * between the stored % form and the dd/MM/yyyy-style notation users see. Unpadded %# conversions
 * are rewritten before the C library sees a pattern. Formatting puts the numbers in directly,
 * while parsing swaps them for the padded conversions, which strptime already reads without
 * padding. ReplaceAll carries the notation translation, where the order of replacements matters.
 */
#include "config/date_format.h"

#include <ctime>
#include <string_view>

namespace corvane {

int ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return 0;
    int count = 0;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // The search resumes after the inserted text, so a `to` that contains `from` cannot loop:
        // ReplaceAll on "aa" from "a" to "ab" gives "abab" and returns 2.
        pos += to.size();
        ++count;
    }
    return count;
}

namespace {

// Replaces each "%#H", "%#I", "%#M" and "%#S" by what `with` gives for its
// letter. "%%" is a literal percent sign, so "%%#H" stays as it is.
template <typename With>
std::string RewriteUnpadded(const std::string& fmt, With with) {
    std::string out;
    out.reserve(fmt.size());
    for (size_t i = 0; i < fmt.size(); ++i) {
        // A '%' in the last position has no letter after it and is copied alone.
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            out += fmt[i];
        } else if (fmt[i + 1] == '#' && i + 2 < fmt.size() &&
                   std::string_view("HIMS").find(fmt[i + 2]) != std::string_view::npos) {
            out += with(fmt[i + 2]);
            i += 2;
        } else {
            out.append(fmt, i, 2);  // "%%" and every other conversion pass whole
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string FormatDisplayDate(int64_t time, const std::string& pattern) {
    // Negative times and years past 9999 have no calendar form here.
    if (time < 0 || time > 253402300799LL) return "Invalid DateTime";
    std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    // Uses the POSIX reentrant local-time call; if it fails, the result is the same text as for an
    // out-of-range time.
    if (!localtime_r(&t, &local)) return "Invalid DateTime";

    std::string fmt = pattern.empty() ? "%x %X" : pattern;
    // strftime has no unpadded forms; put the numbers in first.
    if (fmt.find("%#") != std::string::npos) {
        // Midnight and noon show as 12, and 13 shows as 1.
        const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
        fmt = RewriteUnpadded(fmt, [&](char conversion) {
            switch (conversion) {
                case 'H':
                    return std::to_string(local.tm_hour);
                case 'I':
                    return std::to_string(hour12);
                case 'M':
                    return std::to_string(local.tm_min);
                default:
                    return std::to_string(local.tm_sec);
            }
        });
    }
    char buf[512];
    size_t n = std::strftime(buf, sizeof buf, fmt.c_str(), &local);
    // A zero return counts as failure; it also covers output longer than the 511 characters the
    // buffer leaves room for.
    if (n == 0 && !fmt.empty()) return "Invalid DateTime";
    return std::string(buf, n);
}

int64_t ParseDisplayDate(const std::string& text, const std::string& pattern) {
    // strptime reads unpadded numbers with the padded conversions.
    const std::string fmt =
        RewriteUnpadded(pattern.empty() ? "%x %X" : pattern,
                        [](char conversion) { return std::string("%") + conversion; });
    std::tm local{};
    local.tm_isdst = -1;
    const char* end = ::strptime(text.c_str(), fmt.c_str(), &local);
    if (!end) return 0;
    while (*end == ' ') ++end;
    // Only spaces may follow what the pattern read; any other leftover makes the text unreadable.
    if (*end != '\0') return 0;
    // Set again after strptime so that mktime, not the parsed fields, decides daylight saving.
    local.tm_isdst = -1;
    std::time_t t = std::mktime(&local);
    // -1 is mktime's failure value, and any moment before 1970 is refused as well.
    if (t == static_cast<std::time_t>(-1) || t < 0) return 0;
    return static_cast<int64_t>(t);
}

std::string UserNotationToStored(const std::string& datePart, const std::string& timePart) {
    std::string d = datePart;
    ReplaceAll(d, "dd", "%d");
    ReplaceAll(d, "MM", "%m");
    ReplaceAll(d, "yyyy", "%Y");

    std::string t = timePart;
    // Two-letter tokens go first, so "mm" becomes "%M" and not two unpadded minutes. The "HH"
    // count is kept because the single-H pass would otherwise turn the "%H" just written into
    // "%%#H".
    int hh = ReplaceAll(t, "HH", "%H");
    ReplaceAll(t, "hh", "%I");
    ReplaceAll(t, "mm", "%M");
    ReplaceAll(t, "ss", "%S");
    if (hh == 0) ReplaceAll(t, "H", "%#H");
    ReplaceAll(t, "h", "%#I");
    ReplaceAll(t, "m", "%#M");
    ReplaceAll(t, "s", "%#S");
    ReplaceAll(t, "AM/PM", "%p");
    return d + " " + t;
}

std::pair<std::string, std::string> StoredToUserNotation(const std::string& stored) {
    std::string d, t;
    size_t blank = stored.find(' ');
    // Without a blank the whole text is the time part, and the date part stays empty.
    if (blank == std::string::npos) {
        t = stored;
    } else {
        d = stored.substr(0, blank);
        t = stored.substr(blank + 1);
    }
    ReplaceAll(d, "%d", "dd");
    ReplaceAll(d, "%m", "MM");
    ReplaceAll(d, "%Y", "yyyy");
    ReplaceAll(t, "%H", "HH");
    ReplaceAll(t, "%I", "hh");
    ReplaceAll(t, "%M", "mm");
    ReplaceAll(t, "%S", "ss");
    ReplaceAll(t, "%#H", "H");
    ReplaceAll(t, "%#I", "h");
    ReplaceAll(t, "%#M", "m");
    ReplaceAll(t, "%#S", "s");
    ReplaceAll(t, "%p", "AM/PM");
    return {d, t};
}

}  // namespace corvane
