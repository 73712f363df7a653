#include "actions/smtp_message.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "actions/base64.h"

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

// Raw bytes of one RFC 2047 encoded word: 40 encode to 56 characters, so the
// word "=?UTF-8?B?...?=" stays within 75 and its line within 78.
constexpr size_t kWordBytes = 40;

// A Subject with characters beyond ASCII as RFC 2047 encoded words, one a
// line, never splitting a UTF-8 sequence.
std::string EncodedSubject(std::string_view text) {
    std::string out = "Subject:";
    size_t i = 0;
    while (i < text.size()) {
        size_t end = std::min(text.size(), i + kWordBytes);
        // Back off to the start of a character.
        while (end < text.size() && end > i + 1 &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        if (i > 0) out += "\r\n";
        out += " =?UTF-8?B?" + EncodeBase64(text.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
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

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string ComposeHeaders(std::string_view sender, std::string_view recipient,
                           std::string_view subject, std::time_t now, bool utf8Body) {
    std::string subjectText = StripLineBreaks(subject);
    std::string h;
    h += "Date: " + FormatMailDate(now) + "\r\n";
    h += "From:  <" + StripLineBreaks(sender) + ">\r\n";
    h += "X-Priority: 3 (Normal)\r\n";
    h += "To: <" + StripLineBreaks(recipient) + ">\r\n";
    if (subjectText.empty()) {
        h += "Subject:  \r\n";
    } else if (IsAscii(subjectText)) {
        h += FoldHeaderLine("Subject: " + subjectText) + "\r\n";
    } else {
        h += EncodedSubject(subjectText) + "\r\n";
    }
    h += "MIME-Version: 1.0\r\n";
    if (utf8Body) {
        h += "Content-type: text/plain; charset=\"UTF-8\"\r\n";
        h += "Content-Transfer-Encoding: base64\r\n";
    } else {
        h += "Content-type: text/plain; charset=\"US-ASCII\"\r\n";
        h += "Content-Transfer-Encoding: 7bit\r\n";
    }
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

std::string EncodeBodyBase64(std::string_view body) {
    // Line ends become CR LF first, so the text decodes as the mail's lines.
    std::string lines;
    lines.reserve(body.size() + body.size() / 32);
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r' || body[i] == '\n') {
            if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
            lines += "\r\n";
        } else {
            lines += body[i];
        }
    }
    const std::string encoded = EncodeBase64(lines);
    std::string out;
    for (size_t i = 0; i < encoded.size(); i += 76) {
        if (i > 0) out += "\r\n";
        out += encoded.substr(i, 76);
    }
    return out;
}

}  // namespace corvane::smtp
