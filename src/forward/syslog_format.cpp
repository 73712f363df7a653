#include "forward/syslog_format.h"

#include <charconv>
#include <ctime>

namespace corvane::forward {

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void AppendNumber(std::string& out, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void AppendTwo(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

// HOST must be printable US-ASCII without blanks; anything else would move
// the fields after it.
void AppendHost(std::string& out, std::string_view host) {
    if (host.empty()) {
        out.push_back('-');
        return;
    }
    for (unsigned char c : host.substr(0, 255)) out.push_back(c > 32 && c < 127 ? c : '_');
}

// "hh:mm:ss", the clock part both time stamps share.
void AppendClock(std::string& out, const std::tm& tm) {
    AppendTwo(out, tm.tm_hour);
    out.push_back(':');
    AppendTwo(out, tm.tm_min);
    out.push_back(':');
    AppendTwo(out, tm.tm_sec);
}

// RFC 5424: "yyyy-mm-ddThh:mm:ssZ" in UTC, "-" for a year without four digits.
void AppendUtcStamp(std::string& out, std::time_t t) {
    std::tm tm{};
    if (::gmtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 0 || tm.tm_year + 1900 > 9999) {
        out.push_back('-');
        return;
    }
    const int year = tm.tm_year + 1900;
    AppendTwo(out, year / 100);
    AppendTwo(out, year % 100);
    out.push_back('-');
    AppendTwo(out, tm.tm_mon + 1);
    out.push_back('-');
    AppendTwo(out, tm.tm_mday);
    out.push_back('T');
    AppendClock(out, tm);
    out.push_back('Z');
}

// RFC 3164: "Mmm dd hh:mm:ss" in local time, the day padded with a blank.
void AppendLocalStamp(std::string& out, std::time_t t) {
    std::tm tm{};
    if (::localtime_r(&t, &tm) == nullptr) tm = std::tm{};
    out.append(kMonths[tm.tm_mon % 12]);
    out.push_back(' ');
    out.push_back(tm.tm_mday < 10 ? ' ' : static_cast<char>('0' + tm.tm_mday / 10));
    out.push_back(static_cast<char>('0' + tm.tm_mday % 10));
    out.push_back(' ');
    AppendClock(out, tm);
}

}  // namespace

int ForwardPri(int pri) {
    return pri > 0 && pri < 192 ? pri : 13;
}

void AppendSyslogMessage(std::string& out, const QueuedEvent& event, ForwardFormat format) {
    const bool rfc5424 = format == ForwardFormat::Rfc5424;
    const std::time_t t = static_cast<std::time_t>(event.time);
    out.push_back('<');
    AppendNumber(out, ForwardPri(event.pri));
    out.push_back('>');
    if (rfc5424) {
        out.append("1 ");
        AppendUtcStamp(out, t);
    } else {
        AppendLocalStamp(out, t);
    }
    out.push_back(' ');
    AppendHost(out, event.host);
    // RFC 5424 has no APP-NAME, PROCID, MSGID or structured data to give,
    // and leaves out the blank before an empty MSG.
    if (rfc5424) out.append(" - - - -");
    if (!rfc5424 || !event.message.empty()) {
        out.push_back(' ');
        out.append(event.message);
    }
}

void AppendOctetCounted(std::string& out, std::string_view message) {
    AppendNumber(out, static_cast<long long>(message.size()));
    out.push_back(' ');
    out.append(message);
}

}  // namespace corvane::forward
