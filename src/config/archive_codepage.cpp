#include "config/archive_codepage.h"

#include <array>
#include <cstdint>

namespace corvane {

namespace {

// Characters of bytes 0x80 to 0x9F; the five unassigned bytes map to the C1
// control of the same number, as the platform's conversion does.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ToByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

std::string WideToCodePage(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char16_t unit = wide[i];
        // A surrogate pair is one character, and none of them fits in a byte.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            ++i;
            out.push_back('?');
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            out.push_back('?');
            continue;
        }
        out.push_back(ToByte(unit));
    }
    return out;
}

}  // namespace corvane
