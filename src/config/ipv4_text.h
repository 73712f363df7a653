#pragma once

#include <string>
#include <string_view>

namespace corvane {

// How far a text typed into an address box is from a dotted IPv4 address.
enum class DottedState {
    Invalid,   // cannot become an address by typing on
    Partial,   // up to four dot-separated groups of at most three digits, each 0..255, some missing
    Complete,  // four groups, each 0..255
};
DottedState CheckDottedIPv4(std::string_view text);

// The address a Partial or Complete text stands for, with missing groups as 0
// and leading zeros dropped: "10.1." gives "10.1.0.0", "" gives "0.0.0.0".
// An Invalid text gives "".
std::string CompleteDottedIPv4(std::string_view text);

}  // namespace corvane
