/*
 * Decides how a rewritten log file's day can be resynced on its own. LogFileDay turns a
 * "YYYY-MM-DD.log" name into the second range of that local day. DateTextNamesTheDay tells whether
 * a strftime-style pattern fixes the year, month and day. DateTextsOfDay lists the texts the
 * pattern gives to every second of such a range. RewrittenFiles compares each synced file's
 * identity and length with what is on disk.
 */
#include "export/db_export_days.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "config/date_format.h"
#include "platform/paths.h"

namespace corvane {

std::optional<std::pair<int64_t, int64_t>> LogFileDay(const std::string& name) {
    int year = 0, month = 0, day = 0;
    char tail[8] = {};
    // The name must be exactly 14 bytes, ten of date and ".log"; %4s reads the rest into tail,
    // which holds four characters plus the terminator.
    if (name.size() != 14 ||
        std::sscanf(name.c_str(), "%4d-%2d-%2d%4s", &year, &month, &day, tail) != 4 ||
        std::string(tail) != ".log") {
        return std::nullopt;
    }
    auto midnight = [](int y, int m, int d) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = m - 1;
        tm.tm_mday = d;  // mktime carries day 32 into the next month
        tm.tm_isdst = -1;
        return static_cast<int64_t>(std::mktime(&tm));
    };
    const int64_t start = midnight(year, month, day);
    // The next midnight is used rather than start + 86400, so a day with a clock change keeps its
    // true 23 or 25 hours.
    const int64_t end = midnight(year, month, day + 1);
    // mktime gives -1 on failure; a negative start or an end not after start rejects the name.
    if (start < 0 || end <= start) return std::nullopt;
    return std::make_pair(start, end);
}

bool DateTextNamesTheDay(const std::string& pattern) {
    if (pattern.empty()) return true;  // the locale's date and time
    bool year = false, month = false, day = false;
    // The loop stops one byte short of the end, because a lone trailing '%' has no conversion to
    // read.
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        size_t at = i + 1;
        // The '#' flag and the E and O modifiers are skipped, so %Ey or %Od count like %y and %d.
        if (pattern[at] == '#' || pattern[at] == 'E' || pattern[at] == 'O') ++at;
        if (at >= pattern.size()) break;
        switch (pattern[at]) {
            case 'c':
            case 'x':
            case 'D':
            case 'F':
                year = month = day = true;
                break;
            case 'Y':
            case 'y':
            case 'G':
            case 'g':
                year = true;
                break;
            case 'm':
            case 'b':
            case 'B':
            case 'h':
                month = true;
                break;
            case 'd':
            case 'e':
                day = true;
                break;
            // %j, the day of the year, fixes month and day together.
            case 'j':
                month = day = true;
                break;
            default:
                break;
        }
        // Jumping past the conversion character keeps "%%" from starting a conversion: in "%%Y"
        // the Y is literal and names no year.
        i = at;
    }
    return year && month && day;
}

std::vector<std::string> DateTextsOfDay(int64_t start, int64_t end, const std::string& pattern) {
    std::vector<std::string> texts;
    // This makes one format call per second, 86400 for a plain day; adjacent equal texts are
    // dropped on the way so the list stays small.
    for (int64_t t = start; t < end; ++t) {
        std::string text = FormatDisplayDate(t, pattern);
        if (texts.empty() || texts.back() != text) texts.push_back(std::move(text));
    }
    // Sorting removes repeats that are not adjacent, such as the hour shown twice when clocks go
    // back.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

std::vector<std::string> RewrittenFiles(const std::string& dataFolder, const DbSyncState& state) {
    std::vector<std::string> changed;
    for (const SyncedFile& f : state.files) {
        struct stat st {};
        const std::string path = platform::JoinPath(dataFolder, f.name);
        // A file counts as changed when its name is gone, it is no longer a regular file, it has
        // another device or inode, or it is shorter than the offset already synced; a longer file
        // has only new lines.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<uint64_t>(st.st_dev) != f.device ||
            static_cast<uint64_t>(st.st_ino) != f.inode ||
            static_cast<uint64_t>(st.st_size) < f.offset) {
            changed.push_back(f.name);
        }
    }
    return changed;
}

}  // namespace corvane
