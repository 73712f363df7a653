#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::smtp {

// Finds the final line of a reply: at least three digits and CR LF, the
// digits followed by CR LF or a blank. Continuation ("250-") and other lines
// are skipped. `scanned` carries how far complete lines were already looked
// at, so a reply arriving in many pieces is scanned once.
std::optional<int> FindFinalReplyCode(std::string_view text, size_t& scanned);

// True when the reply advertises the keyword: found (any case) after the first
// character, preceded by a blank, "-" or "=", followed by a blank, "=" or CR LF.
bool HasKeyword(std::string_view reply, std::string_view keyword);

// The last line of a reply, cut to printable text, for result messages.
std::string ReplySummary(std::string_view reply);

}  // namespace corvane::smtp
