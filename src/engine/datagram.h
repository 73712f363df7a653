#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A received message after cleaning: its PRI and its printable text.
struct CleanedDatagram {
    int pri = -1;  // -1: no PRI digits; above 191: a PRI that names nothing
    std::string text;
};

// Value given to a PRI digit run longer than three digits; it decodes as "Unknown".
constexpr int kPriTooLong = 1000;

// Finds the PRI and keeps the printable text. The first "<" starts the PRI:
// the digit run after it (read at most three digits deep, so it never
// overflows) is the PRI and the byte after the run is dropped; "<" with no
// digit after it drops that byte and leaves no PRI. Line feeds become blanks.
// Otherwise only printable ASCII (0x20 to 0x7E) and well-formed UTF-8
// sequences of two to four bytes are kept, C1 controls (U+0080 to U+009F)
// excepted, so the text is always valid UTF-8 without control characters.
void CleanDatagram(std::string_view bytes, CleanedDatagram& out);
CleanedDatagram CleanDatagram(std::string_view bytes);

}  // namespace corvane
