/*
 * Reads SMTP server replies held as raw text: it finds the final code of a reply that may still be
 * arriving, tests a reply for an advertised keyword, and cuts a reply down to one printable line
 * for error texts. None of it keeps state, and the caller holds the scan offset between calls.
 */
#include "actions/smtp_reply.h"

#include <cctype>

namespace corvane::smtp {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

std::optional<int> FindFinalReplyCode(std::string_view text, size_t& scanned) {
    while (scanned < text.size()) {
        size_t end = text.find("\r\n", scanned);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = text.substr(scanned, end + 2 - scanned);
        // The offset moves past the line before the line is tested, so a skipped continuation line
        // is never looked at again. An incomplete last line leaves scanned at its start for the
        // next call.
        scanned = end + 2;
        if (line.size() >= 5 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
            (line[3] == ' ' || line.size() == 5)) {
            return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        }
    }
    return std::nullopt;
}

bool HasKeyword(std::string_view reply, std::string_view keyword) {
    if (keyword.empty()) return false;
    for (size_t pos = 1; pos + keyword.size() <= reply.size(); ++pos) {
        bool same = true;
        for (size_t i = 0; i < keyword.size() && same; ++i) {
            same = Lower(reply[pos + i]) == Lower(keyword[i]);
        }
        if (!same) continue;
        char before = reply[pos - 1];
        if (before != ' ' && before != '-' && before != '=') continue;
        size_t after = pos + keyword.size();
        if (after >= reply.size()) continue;
        char next = reply[after];
        if (next == ' ' || next == '=') return true;
        if (next == '\r' && after + 1 < reply.size() && reply[after + 1] == '\n') return true;
    }
    return false;
}

std::string ReplySummary(std::string_view reply) {
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.remove_suffix(1);
    size_t start = reply.rfind('\n');
    if (start != std::string_view::npos) reply.remove_prefix(start + 1);
    std::string out;
    for (char c : reply.substr(0, 200)) {
        unsigned char u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7f) ? c : '?';
    }
    return out;
}

}  // namespace corvane::smtp
