// Any text after the PRI: header decoding never reads outside it and never
// makes the message longer than its fields plus the separators it adds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/syslog_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string scratch;
    const std::string_view stored = corvane::DecodeSyslogHeader(text, scratch);
    // "[" and "]" around MSGID, ":" after the tag, and three blanks.
    if (stored.size() > text.size() + 6) std::abort();
    return 0;
}
