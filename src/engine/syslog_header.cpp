/*
 * Turns the text after a syslog PRI into the stored message. DecodeSyslogHeader first tries
 * Parse5424, which takes the RFC 5424 header field by field with Field, checks the time stamp with
 * Rfc3339Length, and scans structured data element by element with ElementLength, leaving out the
 * ids Dropped names. When that parse succeeds, the fields are joined again into scratch in the RFC
 * 3164 shape. Otherwise a leading RFC 3339 stamp followed by a blank is cut off, or else
 * StripTimestamp removes an RFC 3164 stamp. The views in Header5424 point into the input text.
 */
#include "engine/syslog_header.h"

#include <array>

namespace corvane {

namespace {

bool Digits(std::string_view text, size_t at, size_t count) {
    // The bounds check comes first, so callers can probe positions past the end without reading
    // outside the view; Digits("12", 1, 2) is false.
    if (at + count > text.size()) return false;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// The header fields of RFC 5424, as views of the text.
struct Header5424 {
    std::string_view host, app, procId, msgId;
    std::string kept;  // structured data elements to keep, as they came
    std::string_view message;
};

// Takes one header field (printable, no blank) and the blank after it.
bool Field(std::string_view& rest, std::string_view& field) {
    const size_t blank = rest.find(' ');
    // A blank at 0 means an empty field, as with two blanks in a row. npos means no blank follows,
    // so a header that ends inside a field fails.
    if (blank == 0 || blank == std::string_view::npos) return false;
    field = rest.substr(0, blank);
    for (char c : field) {
        // Only printable ASCII from '!' to '~' may appear, so a tab or any byte above 126 fails
        // the whole header.
        if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126) return false;
    }
    rest.remove_prefix(blank + 1);
    return true;
}

// IANA-registered elements that only describe the sender's clock and origin.
bool Dropped(std::string_view id) {
    return id == "timeQuality" || id == "origin" || id == "meta";
}

// Length of the SD-ELEMENT at the start of `text`, or 0 when it does not parse.
size_t ElementLength(std::string_view text, std::string_view& id) {
    if (text.empty() || text[0] != '[') return 0;
    size_t i = 1;
    // The SD-ID runs up to the first blank, ']', '=' or quote.
    while (i < text.size() && text[i] != ' ' && text[i] != ']' && text[i] != '=' &&
           text[i] != '"') {
        ++i;
    }
    if (i == 1) return 0;
    id = text.substr(1, i - 1);
    // Each parameter is a blank, a name, '=' and a quoted value. The loop ends at the first
    // character after a value that is not a blank.
    while (i < text.size() && text[i] == ' ') {
        const size_t name = ++i;
        while (i < text.size() && text[i] != '=' && text[i] != ' ' && text[i] != ']' &&
               text[i] != '"') {
            ++i;
        }
        if (i == name || i + 1 >= text.size() || text[i] != '=' || text[i + 1] != '"') return 0;
        for (i += 2; i < text.size() && text[i] != '"'; ++i) {
            // A backslash skips the byte after it, so an escaped quote does not end the value.
            if (text[i] == '\\') ++i;  // \" \\ \] stand for themselves
        }
        // The value ran to the end of the text without a closing quote.
        if (i >= text.size()) return 0;
        ++i;  // the closing quote
    }
    if (i >= text.size() || text[i] != ']') return 0;
    // Example: '[a x="1" y="2"]' gives 15, the position just past ']'.
    return i + 1;
}

bool Parse5424(std::string_view text, Header5424& h) {
    if (text.size() < 2 || text[0] != '1' || text[1] != ' ') return false;
    std::string_view rest = text.substr(2);
    std::string_view stamp;
    if (!Field(rest, stamp)) return false;
    // "-" means no time stamp. Any other stamp must be exactly one RFC 3339 date-time with nothing
    // after it.
    if (stamp != "-" && Rfc3339Length(stamp) != stamp.size()) return false;
    if (!Field(rest, h.host) || !Field(rest, h.app) || !Field(rest, h.procId) ||
        !Field(rest, h.msgId)) {
        return false;
    }
    // SD is required, so a header that ends after MSGID is not taken as RFC 5424.
    if (rest.empty()) return false;
    if (rest[0] == '-') {
        rest.remove_prefix(1);
    } else {
        // Elements follow each other without a blank; what does not parse
        // is no structured data and stays in the message.
        std::string_view sd = rest;
        size_t used = 0;
        for (;;) {
            std::string_view id;
            const size_t n = ElementLength(sd.substr(used), id);
            if (n == 0) break;
            // Kept elements are appended in order with no blank between them, as they came.
            if (!Dropped(id)) h.kept.append(sd.substr(used, n));
            used += n;
        }
        // The scan must have taken at least one element and must stop at the end or at a blank.
        // For example, '[a]x' stops with used 3 at 'x' and takes the malformed branch.
        const bool ends = used > 0 && (used == sd.size() || sd[used] == ' ');
        if (!ends) {
            // Elements already appended are discarded, because the whole SD text now becomes the
            // message.
            h.kept.clear();
            h.message = rest;  // malformed: kept whole as the message
            return true;
        }
        rest.remove_prefix(used);
    }
    if (!rest.empty()) {
        // After SD only a blank may come before MSG; "-x" fails here, and the text is then handled
        // as a non-5424 header.
        if (rest[0] != ' ') return false;
        rest.remove_prefix(1);
    }
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    h.message = rest;
    return true;
}

}  // namespace

size_t Rfc3339Length(std::string_view t) {
    // full-date "T" partial-time time-offset
    if (!Digits(t, 0, 4) || t.size() < 20 || t[4] != '-' || !Digits(t, 5, 2) || t[7] != '-' ||
        !Digits(t, 8, 2) || (t[10] != 'T' && t[10] != 't') || !Digits(t, 11, 2) || t[13] != ':' ||
        !Digits(t, 14, 2) || t[16] != ':' || !Digits(t, 17, 2)) {
        return 0;
    }
    // Example: "2026-12-12T20:32:37Z" passes the fixed part and returns 20 at the 'Z'. With
    // ".5+01:00" in place of "Z", the fraction moves i to 21 and the offset gives 27.
    size_t i = 19;
    if (i < t.size() && t[i] == '.') {
        const size_t from = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        // A dot with no digits after it is not a fraction, so the whole stamp fails.
        if (i == from) return 0;
    }
    if (i < t.size() && (t[i] == 'Z' || t[i] == 'z')) return i + 1;
    // A numeric offset is a sign, two hour digits, a colon and two minute digits: six characters
    // from i.
    if (i < t.size() && (t[i] == '+' || t[i] == '-') && Digits(t, i + 1, 2) && i + 3 < t.size() &&
        t[i + 3] == ':' && Digits(t, i + 4, 2)) {
        return i + 6;
    }
    return 0;
}

std::string_view StripTimestamp(std::string_view text) {
    // Only the blanks and colons are checked, not the month name or the digits, so any text of
    // that shape loses its first 16 characters.
    if (text.size() >= 16 && text[3] == ' ' && text[6] == ' ' && text[9] == ':' &&
        text[12] == ':' && text[15] == ' ') {
        text.remove_prefix(16);
    }
    return text;
}

std::string_view DecodeSyslogHeader(std::string_view text, std::string& scratch) {
    Header5424 h;
    // Example: "1 - fw1 sshd 42 - - hello" becomes "fw1 sshd[42]: hello".
    if (Parse5424(text, h)) {
        // scratch is cleared only on this path. The returned view points into it and stays valid
        // only until scratch changes.
        scratch.clear();
        if (h.host != "-") scratch.append(h.host);
        if (h.app != "-" || h.procId != "-") {
            if (!scratch.empty()) scratch += ' ';
            if (h.app != "-") scratch.append(h.app);
            if (h.procId != "-") scratch.append("[").append(h.procId).append("]");
            // The colon is written whenever app or PROCID is given, so with app "-" the part reads
            // "[42]:".
            scratch += ':';
        }
        if (!h.message.empty()) {
            if (!scratch.empty()) scratch += ' ';
            scratch.append(h.message);
        }
        if (h.msgId != "-") {
            if (!scratch.empty()) scratch += ' ';
            scratch.append("[").append(h.msgId).append("]");
        }
        if (!h.kept.empty()) {
            if (!scratch.empty()) scratch += ' ';
            scratch.append(h.kept);
        }
        return scratch;
    }
    const size_t stamp = Rfc3339Length(text);
    // A blank must follow the stamp. Otherwise the text goes to the RFC 3164 check.
    if (stamp > 0 && stamp < text.size() && text[stamp] == ' ') return text.substr(stamp + 1);
    return StripTimestamp(text);
}

}  // namespace corvane
