#include "engine/datagram.h"

#include "engine/utf8.h"

namespace corvane {
namespace {

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void CleanDatagram(std::string_view bytes, CleanedDatagram& out) {
    out.pri = -1;
    // Written through a pointer into a buffer as long as the input, then cut
    // to size: the text is never longer than the bytes.
    out.text.resize(bytes.size());
    char* const begin = out.text.data();
    char* put = begin;
    bool priSeen = false;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c <= 0x7E && (c != '<' || priSeen)) {
            *put++ = static_cast<char>(c);
        } else if (c == '\n') {
            *put++ = ' ';
        } else if (c >= 0x80) {
            const size_t length = Utf8SequenceLength(bytes.substr(i));
            // U+0080 to U+009F are control characters, as the bytes below 0x20.
            const bool c1 =
                c == 0xC2 && length == 2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0;
            if (length > 0 && !c1) {
                for (size_t k = 0; k < length; ++k) *put++ = bytes[i + k];
            }
            if (length > 0) i += length - 1;
        } else if (c == '<') {
            priSeen = true;
            size_t j = i + 1;
            if (j < n && IsDigit(static_cast<unsigned char>(bytes[j]))) {
                int value = 0;
                size_t digits = 0;
                for (; j < n && IsDigit(static_cast<unsigned char>(bytes[j])); ++j, ++digits) {
                    if (digits < 3) value = value * 10 + (bytes[j] - '0');
                }
                out.pri = digits > 3 ? kPriTooLong : value;
            }
            // j stands on the byte after the digits (or after "<"), which is
            // dropped as well: normally the closing ">".
            i = j;
        }
    }
    out.text.resize(static_cast<size_t>(put - begin));
}

CleanedDatagram CleanDatagram(std::string_view bytes) {
    CleanedDatagram out;
    CleanDatagram(bytes, out);
    return out;
}

}  // namespace corvane
