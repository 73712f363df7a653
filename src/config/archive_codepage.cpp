/*
 * Converts settings texts between UTF-8 and Windows-1252 or UTF-16 without a platform call. Decode
 * validates one UTF-8 sequence and Append writes one. FromByte and ToByte map between code-page
 * bytes and characters, using the table for 0x80 to 0x9F and identity elsewhere. ForEachCharacter
 * walks UTF-8 text and hands each byte that starts no valid sequence to FromByte, so
 * Utf8ToCodePage and Utf8ToWide accept text with stray code-page bytes.
 */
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

char32_t FromByte(unsigned char b) {
    // Outside 0x80 to 0x9F the byte equals its character, as in Latin-1: 0xE9 gives U+00E9.
    return b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : b;
}

// The byte of `c`, or -1 when the code page lacks it.
int ToByte(char32_t c) {
    // Characters from U+0080 to U+009F reach the table search and give -1 unless listed there.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) return static_cast<int>(0x80 + i);
    }
    return -1;
}

void Append(std::string& out, char32_t c) {
    // Example: U+00E9 takes the two-byte branch, 0xC0|3 and 0x80|0x29, giving C3 A9.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The character at `i` and its length in bytes; 0 bytes when no valid UTF-8
// sequence starts there (overlong forms and surrogates included).
char32_t Decode(std::string_view s, size_t i, size_t& length) {
    const auto b = static_cast<unsigned char>(s[i]);
    length = 0;
    if (b < 0x80) {
        length = 1;
        return b;
    }
    size_t n = 0;
    char32_t c = 0, low = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F, low = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F, low = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07, low = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms are caught against the smallest value of each length: C0 80 decodes to 0,
    // below 0x80, and is rejected.
    if (c < low || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    length = n;
    return c;
}

// Every character of `utf8`, invalid bytes as code-page characters.
template <class Each>
void ForEachCharacter(std::string_view utf8, Each each) {
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 0;
        const char32_t c = Decode(utf8, i, length);
        if (length == 0) {
            each(FromByte(static_cast<unsigned char>(utf8[i])));
            // Moving on by a single byte lets decoding resync at the next byte.
            ++i;
        } else {
            each(c);
            i += length;
        }
    }
}

}  // namespace

std::string CodePageToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) Append(out, FromByte(static_cast<unsigned char>(b)));
    return out;
}

std::string WideToUtf8(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            Append(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            Append(out, 0xFFFD);
        } else {
            Append(out, unit);
        }
    }
    return out;
}

bool Utf8ToCodePage(std::string_view utf8, std::string& bytes) {
    bytes.clear();
    bool fits = true;
    ForEachCharacter(utf8, [&](char32_t c) {
        const int b = ToByte(c);
        if (b < 0) fits = false;
        // Unmappable characters become "?" and the conversion goes on, so `bytes` holds the whole
        // text even when false is returned.
        bytes.push_back(static_cast<char>(b < 0 ? '?' : b));
    });
    return fits;
}

std::u16string Utf8ToWide(std::string_view utf8) {
    std::u16string out;
    ForEachCharacter(utf8, [&](char32_t c) {
        // Code points above U+FFFF become a surrogate pair; U+1F600 gives D83D DE00.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    });
    return out;
}

bool IsMultiByteUtf8(std::string_view bytes) {
    bool multi = false;
    for (size_t i = 0; i < bytes.size();) {
        size_t length = 0;
        Decode(bytes, i, length);
        // Any invalid sequence makes the whole text fail; pure ASCII or empty text returns false
        // as well.
        if (length == 0) return false;
        multi = multi || length > 1;
        i += length;
    }
    return multi;
}

}  // namespace corvane
