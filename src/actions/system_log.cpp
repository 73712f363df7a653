/*
 * Builds one syslog line from an event-log job and sends it through the local log socket. The
 * job's type picks the priority and its source becomes the tag. The description is flattened to a
 * single line. CSyslogThreadSet::Run stamps the entry with the current local time and process id;
 * failures go to one throttled reporter that every run shares.
 */
#include "actions/system_log.h"

#include <unistd.h>

#include <cstdio>

#include "base/throttled_reporter.h"
#include "platform/log_socket.h"

namespace corvane {
namespace {

// Syslog facility and severity codes; a priority is facility * 8 + severity.
constexpr int kUser = 1, kAuthPriv = 10;
constexpr int kErr = 3, kWarning = 4, kNotice = 5, kInfo = 6;

}  // namespace

int SystemLogPriority(std::string_view type) {
    // For example, "Warning" gives 1 * 8 + 4 = 12.
    if (type == "Warning") return kUser * 8 + kWarning;
    if (type == "Error") return kUser * 8 + kErr;
    if (type == "Success audit") return kAuthPriv * 8 + kNotice;
    // For example, "Failure audit" gives 10 * 8 + 4 = 84.
    if (type == "Failure audit") return kAuthPriv * 8 + kWarning;
    return kUser * 8 + kInfo;
}

std::string SystemLogTag(std::string_view source) {
    std::string tag;
    // Truncation comes before filtering and each byte maps to exactly one byte, so the tag is
    // never longer than 32 bytes; "My App!" becomes "My_App_".
    for (char c : source.substr(0, 32)) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
        tag.push_back(keep ? c : '_');
    }
    // The tag can only be empty when the source is empty.
    return tag.empty() ? "corvane" : tag;
}

std::string FormatSystemLogEntry(const EventLogJob& job, std::time_t now, pid_t pid) {
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    // Built by hand: "%b" would follow the locale, syslog wants English months.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_mon runs 0 to 11, and %2d pads the day with a space, as in "Mar  5 09:07:03".
    std::snprintf(stamp, sizeof stamp, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon % 12],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string entry = "<" + std::to_string(SystemLogPriority(job.type)) + ">" + stamp + " " +
                        SystemLogTag(job.source) + "[" + std::to_string(pid) + "]: ";
    entry.reserve(entry.size() + job.description.size());
    // Reading bytes as unsigned char keeps bytes 0x80 and above unchanged; as a signed char they
    // would be negative, fall below 0x20 and turn into blanks. Tabs and newlines become blanks.
    for (unsigned char c : job.description) entry.push_back(c < 0x20 || c == 0x7f ? ' ' : c);
    return entry;
}

void CSyslogThreadSet::Run() {
    const Result<void> sent =
        platform::SendToSystemLog(FormatSystemLogEntry(job_, std::time(nullptr), getpid()));
    if (sent) return;
    // A missing log daemon fails for every event; the report is throttled.
    static ThrottledReporter report;
    report.Report("cannot write the system-log entry: " + sent.error());
}

}  // namespace corvane
