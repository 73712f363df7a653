#include "engine/datagram.h"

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

std::string_view StripTimestamp(std::string_view text) {
    if (text.size() >= 16 && text[3] == ' ' && text[6] == ' ' && text[9] == ':' &&
        text[12] == ':' && text[15] == ' ') {
        text.remove_prefix(16);
    }
    return text;
}

}  // namespace corvane
