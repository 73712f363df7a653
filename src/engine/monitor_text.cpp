/*
 * Turns a list change into its monitor text and back: the kind picks a prefix from one shared
 * table, and the event's fields follow it as in a stored line.
 */
#include "engine/monitor_text.h"

#include "engine/log_line.h"

namespace corvane {
namespace {

struct Tag {
    MonitorKind kind;
    std::string_view text;
};
// In the order of MonitorKind.
constexpr Tag kTags[] = {{MonitorKind::Add, "Add:"}, {MonitorKind::Delete, "Delete:"}};

}  // namespace

std::string FormatMonitorMessage(MonitorKind kind, const EventRecord& ev) {
    // Indexing by the enum's value is why kTags must stay in MonitorKind order.
    std::string text(kTags[static_cast<size_t>(kind)].text);
    AppendEventFields(text, ev);
    return text;
}

std::optional<MonitorMessage> ParseMonitorMessage(std::string_view text) {
    for (const Tag& tag : kTags) {
        if (text.starts_with(tag.text)) {
            return MonitorMessage{tag.kind, ParseLogLine(text.substr(tag.text.size()))};
        }
    }
    return std::nullopt;
}

}  // namespace corvane
