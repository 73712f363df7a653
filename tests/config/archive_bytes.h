#pragma once

// Spells archive bytes by hand, so tests compare the writer with the layout
// rather than with itself.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::test {

struct Bytes {
    std::string s;

    Bytes& B(uint8_t v) {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& W(uint16_t v) { return B(v & 0xFF).B(v >> 8); }
    Bytes& D(uint32_t v) { return W(v & 0xFFFF).W(v >> 16); }
    Bytes& Raw(std::string_view text) {
        s.append(text);
        return *this;
    }
    // A text below 255 characters: one length byte and the characters.
    Bytes& T(std::string_view text) { return B(static_cast<uint8_t>(text.size())).Raw(text); }
    Bytes& NewClass(std::string_view name) {
        return W(0xFFFF).W(1).W(static_cast<uint16_t>(name.size())).Raw(name);
    }
    Bytes& Filter(std::string_view host, std::string_view bits, std::string_view facility,
                  std::string_view severity, std::string_view message) {
        return T(host).T(bits).T(facility).T(severity).T(message);
    }
    Bytes& AnyFilter() { return Filter("0.0.0.0", "0", "*", "*", "*"); }
};

}  // namespace corvane::test
