/*
 * Checks UTF-8: Utf8SequenceLength measures one multi-byte sequence, and IsValidUtf8 walks a text,
 * stepping over ASCII bytes one at a time and handing each other lead byte to it.
 */
#include "engine/utf8.h"

namespace corvane {

size_t Utf8SequenceLength(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = b(0);
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    // Leads 0xC0 and 0xC1 fall to the else branch, as do continuation bytes and 0xF5 upward.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // Only the second byte has a narrowed range. For example, ED A0 80 fails because A0 is above
    // 9F.
    if (bytes.size() < length || b(1) < low || b(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    }
    return length;
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        // substr(i) limits the view to the rest of the text, so a sequence cut off at the end
        // returns 0 and fails.
        const size_t n = Utf8SequenceLength(text.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace corvane
