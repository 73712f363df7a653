#pragma once

#include <string>
#include <string_view>

namespace corvane {

// RFC 4648 base64 with "=" padding and no line breaks.
std::string EncodeBase64(std::string_view bytes);

// Stops at the first "=" or at the first character outside the alphabet, so a
// trailing CR LF ends it; an incomplete final group yields the bytes it carries.
std::string DecodeBase64(std::string_view text);

}  // namespace corvane
