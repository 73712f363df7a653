#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace corvane::smtp {

// RFC 5322 date of local time with its zone, e.g. "Tue, 05 Mar 2024 09:07:03 +0100".
std::string FormatMailDate(std::time_t t);

// Drops CR and LF, so a value cannot start a new header line or command.
std::string StripLineBreaks(std::string_view text);

// The header block, ending in the empty line.
std::string ComposeHeaders(std::string_view sender, std::string_view recipient,
                           std::string_view subject, std::time_t now);

// The body as it goes after DATA: every line end CR LF, a leading "." doubled,
// lines longer than 998 octets broken.
std::string EncodeBody(std::string_view body);

}  // namespace corvane::smtp
