#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/event_record.h"

namespace corvane {

// The text of one list change on the monitor channel: "Add:" or "Delete:",
// then the four fields of the event joined as in a stored line, without the
// line end.
enum class MonitorKind { Add, Delete };

struct MonitorMessage {
    MonitorKind kind;
    EventRecord record;
};

std::string FormatMonitorMessage(MonitorKind kind, const EventRecord& ev);

// "Add:" or "Delete:" at the very start, then the four fields split like a
// stored line; anything else is no list change.
std::optional<MonitorMessage> ParseMonitorMessage(std::string_view text);

}  // namespace corvane
