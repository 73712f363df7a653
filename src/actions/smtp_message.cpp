#include "actions/smtp_message.h"

#include <cstdio>
#include <cstdlib>

namespace corvane::smtp {
namespace {

// RFC 5321 allows 1000 octets a line with its CR LF; servers refuse longer ones.
constexpr size_t kMaxLine = 998;

// Folds a long header line before a blank, so unfolding gives the text back;
// a run without blanks is broken where it must be.
std::string FoldHeaderLine(std::string line) {
    std::string out;
    while (line.size() > kMaxLine) {
        size_t cut = line.find_last_of(" \t", kMaxLine - 1);
        if (cut == std::string::npos || cut == 0 || line.find_first_not_of(" \t") > cut) {
            out += line.substr(0, kMaxLine - 1) + "\r\n ";
            line.erase(0, kMaxLine - 1);
        } else {
            out += line.substr(0, cut) + "\r\n";
            line.erase(0, cut);
        }
    }
    return out + line;
}

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string FormatMailDate(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    long offset = tm.tm_gmtoff / 60;
    char sign = offset < 0 ? '-' : '+';
    offset = std::labs(offset);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[tm.tm_wday % 7], tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, sign, offset / 60, offset % 60);
    return text;
}

std::string StripLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

std::string ComposeHeaders(std::string_view sender, std::string_view recipient,
                           std::string_view subject, std::time_t now) {
    std::string subjectText = StripLineBreaks(subject);
    std::string h;
    h += "Date: " + FormatMailDate(now) + "\r\n";
    h += "From:  <" + StripLineBreaks(sender) + ">\r\n";
    h += "X-Priority: 3 (Normal)\r\n";
    h += "To: <" + StripLineBreaks(recipient) + ">\r\n";
    h += subjectText.empty() ? std::string("Subject:  \r\n")
                             : FoldHeaderLine("Subject: " + subjectText) + "\r\n";
    h += "MIME-Version: 1.0\r\n";
    h += "Content-type: text/plain; charset=\"US-ASCII\"\r\n";
    h += "Content-Transfer-Encoding: 7bit\r\n";
    h += "\r\n";
    return h;
}

std::string EncodeBody(std::string_view body) {
    std::string out;
    out.reserve(body.size() + body.size() / 32 + 2);
    size_t column = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\r' || c == '\n') {
            // CR LF, a lone CR and a lone LF all end one line.
            if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
            out += "\r\n";
            column = 0;
            continue;
        }
        if (column >= kMaxLine) {
            // A longer line would get the whole message refused.
            out += "\r\n";
            column = 0;
        }
        if (column == 0 && c == '.') {
            out += '.';
            ++column;
        }
        out += c;
        ++column;
    }
    return out;
}

}  // namespace corvane::smtp
