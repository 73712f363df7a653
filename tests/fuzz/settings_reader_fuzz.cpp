// Any settings file: the reader fails cleanly or yields settings that the
// writer stores and the reader takes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/archive_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    corvane::CCorvaneDoc doc;
    doc.dateTimeFormat = "kept";
    const corvane::CCorvaneDoc before = doc;
    if (const auto read = corvane::ReadSettingsArchive(bytes, doc); !read) {
        if (read.error().empty() || !(doc == before)) std::abort();
        return 0;
    }
    const std::string written = corvane::WriteSettingsArchive(doc);
    corvane::CCorvaneDoc back;
    if (!corvane::ReadSettingsArchive(written, back)) std::abort();
    if (!(back == doc)) std::abort();
    if (corvane::WriteSettingsArchive(back) != written) std::abort();
    return 0;
}
