// Any file content: every line parses without crashing; fields never hold
// the separators that would shift them, and a record re-formed from a line
// reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"

namespace {

bool HasLineEnd(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

void CheckLine(std::string_view line) {
    const corvane::EventRecord ev = corvane::ParseLogLine(line);
    for (const std::string* field : {&ev.time, &ev.priority, &ev.host}) {
        if (field->find(',') != std::string::npos) std::abort();
    }
    if (HasLineEnd(ev.message)) std::abort();
    (void)corvane::ParseEventTime(ev.time);
    if (!HasLineEnd(ev.time) && !HasLineEnd(ev.priority) && !HasLineEnd(ev.host)) {
        if (!(corvane::ParseLogLine(corvane::FormatLogLine(ev)) == ev)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckLine(bytes);
    corvane::logstore::ForEachLine(bytes, [](std::string_view line) {
        if (line.find('\n') != std::string_view::npos) std::abort();
        CheckLine(line);
    });
    return 0;
}
