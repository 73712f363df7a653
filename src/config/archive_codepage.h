#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Settings texts are UTF-8 in memory; the archive holds them in its
// single-byte code page (Windows-1252) or, for characters it lacks, in its
// wide form (UTF-16). These convert at that boundary.

// Windows-1252 bytes as UTF-8.
std::string CodePageToUtf8(std::string_view bytes);
// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view wide);
// The Windows-1252 bytes of `utf8`; false when a character has none. A byte
// that is no UTF-8 stands for the code-page character it is.
bool Utf8ToCodePage(std::string_view utf8, std::string& bytes);
// UTF-16 of `utf8`, with invalid bytes taken as code-page characters.
std::u16string Utf8ToWide(std::string_view utf8);
// True when `bytes` is valid UTF-8 with at least one character beyond ASCII.
bool IsMultiByteUtf8(std::string_view bytes);

}  // namespace corvane
