#pragma once

#include <cstddef>
#include <string_view>

namespace corvane {

// Length of the well-formed UTF-8 sequence of two to four bytes at the start
// of `bytes` (no overlong form, no surrogate, nothing above U+10FFFF), or 0.
size_t Utf8SequenceLength(std::string_view bytes);

// True when all of `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace corvane
