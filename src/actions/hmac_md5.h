#pragma once

#include <string>
#include <string_view>

namespace corvane {

// RFC 2104 HMAC over MD5; returns the 16 raw digest bytes.
std::string HmacMd5(std::string_view key, std::string_view data);

}  // namespace corvane
