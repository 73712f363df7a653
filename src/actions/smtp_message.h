#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace corvane::smtp {

// RFC 5322 date of local time with its zone, e.g. "Tue, 05 Mar 2024 09:07:03 +0100".
std::string FormatMailDate(std::time_t t);

// Drops CR and LF, so a value cannot start a new header line or command.
std::string StripLineBreaks(std::string_view text);

// True when every byte of `text` is ASCII.
bool IsAscii(std::string_view text);

// The header block, ending in the empty line. A Subject beyond ASCII goes as
// RFC 2047 encoded words; `utf8Body` declares a UTF-8 body in base64.
std::string ComposeHeaders(std::string_view sender, std::string_view recipient,
                           std::string_view subject, std::time_t now, bool utf8Body = false);

// The body as it goes after DATA: every line end CR LF, a leading "." doubled,
// lines longer than 998 octets broken.
std::string EncodeBody(std::string_view body);
// A body beyond ASCII: its lines with CR LF ends, in base64 lines of 76.
std::string EncodeBodyBase64(std::string_view body);

}  // namespace corvane::smtp
