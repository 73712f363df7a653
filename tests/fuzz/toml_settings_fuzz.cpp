// Any corvane.toml text: the reader fails cleanly with a reason, or yields
// settings that the writer stores and the reader takes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/toml_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    corvane::TomlSettings settings;
    settings.listen.emplace_back();
    const corvane::TomlSettings before = settings;
    if (const auto parsed = corvane::ParseTomlSettings(text, settings); !parsed) {
        if (parsed.error().empty() || !(settings == before)) std::abort();
        return 0;
    }
    const std::string written = corvane::FormatTomlSettings(settings);
    corvane::TomlSettings back;
    if (!corvane::ParseTomlSettings(written, back)) std::abort();
    if (!(back == settings)) std::abort();
    if (corvane::FormatTomlSettings(back) != written) std::abort();
    return 0;
}
