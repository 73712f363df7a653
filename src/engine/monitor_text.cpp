#include "engine/monitor_text.h"

#include "engine/log_line.h"

namespace corvane {
namespace {

constexpr std::string_view kAddTag = "Add:";
constexpr std::string_view kDeleteTag = "Delete:";

}  // namespace

std::string FormatMonitorMessage(MonitorKind kind, const EventRecord& ev) {
    std::string text(kind == MonitorKind::Add ? kAddTag : kDeleteTag);
    AppendEventFields(text, ev);
    return text;
}

std::optional<MonitorMessage> ParseMonitorMessage(std::string_view text) {
    if (text.starts_with(kAddTag)) {
        return MonitorMessage{MonitorKind::Add, ParseLogLine(text.substr(kAddTag.size()))};
    }
    if (text.starts_with(kDeleteTag)) {
        return MonitorMessage{MonitorKind::Delete, ParseLogLine(text.substr(kDeleteTag.size()))};
    }
    return std::nullopt;
}

}  // namespace corvane
