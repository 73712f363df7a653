#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A received datagram after cleaning: its PRI and its printable text.
struct CleanedDatagram {
    int pri = -1;  // -1: no PRI digits; above 191: a PRI that names nothing
    std::string text;
};

// Value given to a PRI digit run longer than three digits; it decodes as "Unknown".
constexpr int kPriTooLong = 1000;

// Finds the PRI and keeps the printable text. The first "<" starts the PRI:
// the digit run after it (read at most three digits deep, so it never
// overflows) is the PRI and the byte after the run is dropped; "<" with no
// digit after it drops that byte and leaves no PRI. Line feeds become blanks;
// only bytes 0x20 to 0x7E are kept otherwise.
void CleanDatagram(std::string_view bytes, CleanedDatagram& out);
CleanedDatagram CleanDatagram(std::string_view bytes);

// Drops a leading RFC 3164 time stamp ("Oct 11 22:14:15 "): 16 characters
// with blanks at 3, 6 and 15 and colons at 9 and 12.
std::string_view StripTimestamp(std::string_view text);

}  // namespace corvane
