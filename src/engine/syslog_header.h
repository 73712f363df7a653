#pragma once

#include <string>
#include <string_view>

namespace corvane {

// What is left of a syslog header in the stored message, from the text after
// the PRI:
// - RFC 5424 ("1 TIMESTAMP HOST APP PROCID MSGID SD MSG") becomes
//   "HOST APP[PROCID]: MSG", the shape an RFC 3164 sender gives: "-" parts are
//   left out, a UTF-8 byte-order mark before MSG is dropped, and MSGID and the
//   structured data other than timeQuality, origin and meta follow MSG in
//   brackets. Structured data that does not parse stays in MSG as it came.
// - A leading RFC 3164 time stamp ("Oct 11 22:14:15 ") or RFC 3339 one
//   ("2026-12-12T20:32:37.808986+00:00 ") is removed.
// - Anything else stays as it is.
// The result is a view of `text` or of `scratch`.
std::string_view DecodeSyslogHeader(std::string_view text, std::string& scratch);

// Drops a leading RFC 3164 time stamp ("Oct 11 22:14:15 "): 16 characters
// with blanks at 3, 6 and 15 and colons at 9 and 12.
std::string_view StripTimestamp(std::string_view text);

// Length of an RFC 3339 date-time at the start of `text` ("2026-12-12T20:32:37Z",
// fractions and offsets allowed), or 0.
size_t Rfc3339Length(std::string_view text);

}  // namespace corvane
