#pragma once

#include <string_view>

namespace corvane::platform {

// Writes every byte, going on after short writes and EINTR. False on an error.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace corvane::platform
