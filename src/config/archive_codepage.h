#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Converts UTF-16 text to the single-byte code page of the settings texts
// (Windows-1252). A character that has no single-byte form, an unpaired
// surrogate included, becomes one "?".
std::string WideToCodePage(std::u16string_view wide);

}  // namespace corvane
