// Any datagram: cleaning never reads outside the bytes, keeps only printable
// text, and the stored line reads back as exactly one identical record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/datagram.h"
#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "engine/syslog_header.h"
#include "engine/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const corvane::CleanedDatagram d = corvane::CleanDatagram(bytes);
    if (d.text.size() > size) std::abort();
    if (!corvane::IsValidUtf8(d.text)) std::abort();
    for (size_t i = 0; i < d.text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(d.text[i]);
        if (c < 0x20 || c == 0x7F) std::abort();
        // No C1 control (U+0080 to U+009F) either.
        if (c == 0xC2 && static_cast<unsigned char>(d.text[i + 1]) < 0xA0) std::abort();
    }
    if (d.pri < -1 || d.pri > corvane::kPriTooLong) std::abort();
    const corvane::EventRecord ev{"1700000000", corvane::DecodePriority(d.pri), "10.0.0.1",
                                  std::string(corvane::StripTimestamp(d.text))};
    int lines = 0;
    corvane::logstore::ForEachLine(corvane::FormatLogLine(ev), [&](std::string_view line) {
        ++lines;
        if (!(corvane::ParseLogLine(line) == ev)) std::abort();
    });
    if (lines != 1) std::abort();
    return 0;
}
