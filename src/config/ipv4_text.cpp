/*
 * Checks how far text typed into an address box is from a dotted IPv4 address, and fills it out.
 * Both public functions run the same SplitGroups pass, so they agree on which texts are usable.
 */
#include "config/ipv4_text.h"

#include <array>

namespace corvane {

namespace {

// Splits into at most four groups; false when a group is not 0..3 digits
// of value 0..255 or there are more than three dots.
bool SplitGroups(std::string_view text, std::array<int, 4>& values, int& groups, bool& anyEmpty) {
    groups = 0;
    anyEmpty = false;
    size_t start = 0;
    for (;;) {
        // A fifth group means a fourth dot, so "1.2.3.4." is Invalid, not Partial.
        if (groups == 4) return false;
        size_t dot = text.find('.', start);
        std::string_view group =
            text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        // Length is tested before the digits, so "1234" fails even though every character is a
        // digit.
        if (group.size() > 3) return false;
        int value = 0;
        for (char c : group) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        // An empty group (as in "10..1", after a trailing dot, or in the empty text) keeps the
        // text Partial and counts as 0.
        if (group.empty()) anyEmpty = true;
        values[groups++] = value;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

}  // namespace

DottedState CheckDottedIPv4(std::string_view text) {
    std::array<int, 4> values{};
    int groups = 0;
    bool anyEmpty = false;
    if (!SplitGroups(text, values, groups, anyEmpty)) return DottedState::Invalid;
    return groups == 4 && !anyEmpty ? DottedState::Complete : DottedState::Partial;
}

std::string CompleteDottedIPv4(std::string_view text) {
    std::array<int, 4> values{};
    int groups = 0;
    bool anyEmpty = false;
    if (!SplitGroups(text, values, groups, anyEmpty)) return {};
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (i) out += '.';
        out += std::to_string(i < groups ? values[i] : 0);
    }
    return out;
}

}  // namespace corvane
