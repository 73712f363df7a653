/*
 * Maps each ReportKind to its column order, header names and grouping key, and turns an event
 * field into display text. ReportColumns is the single source: ReportHeaders and ReportKey both
 * derive from it, so changing a kind's column order also changes what it groups by. NormalizeKey
 * gives keys the form in which they are compared.
 */
#include "reports/report_kind.h"

#include "config/date_format.h"

namespace corvane {

const std::array<const char*, kReportKindCount> ReportNames = {
    "Host Correlation Report", "Message Correlation Report", "Priority Correlation Report",
    "Time & Date Correlation Report"};

std::array<EventField, 4> ReportColumns(ReportKind kind) {
    using F = EventField;
    switch (kind) {
        case ReportKind::Host:
            return {F::Host, F::Date, F::Priority, F::Message};
        case ReportKind::Message:
            return {F::Message, F::Date, F::Priority, F::Host};
        case ReportKind::Priority:
            return {F::Priority, F::Date, F::Host, F::Message};
        case ReportKind::TimeDate:
            break;
    }
    // TimeDate, and any value outside the enum, reach this Date-first layout.
    return {F::Date, F::Priority, F::Host, F::Message};
}

std::array<const char*, 4> ReportHeaders(ReportKind kind) {
    static const char* const names[] = {"Date", "Priority", "Host", "Message"};
    std::array<const char*, 4> headers{};
    auto columns = ReportColumns(kind);
    // names is indexed by the EventField value, so its order must follow the enum. Example: Host
    // columns {Host, Date, Priority, Message} give indices 2, 0, 1, 3, which read "Host", "Date",
    // "Priority", "Message".
    for (int i = 0; i < 4; ++i) headers[i] = names[static_cast<int>(columns[i])];
    return headers;
}

int MessageColumn(ReportKind kind) {
    return kind == ReportKind::Message ? 0 : 3;
}

std::string FieldText(const EventRecord& ev, EventField field, const std::string& dateFormat) {
    switch (field) {
        case EventField::Date:
            // The raw time is parsed and then formatted, so two times that display alike share one
            // TimeDate key.
            return FormatDisplayDate(ParseEventTime(ev.time), dateFormat);
        case EventField::Priority:
            return ev.priority;
        case EventField::Host:
            return ev.host;
        case EventField::Message:
            break;
    }
    return ev.message;
}

std::string ReportKey(const EventRecord& ev, ReportKind kind, const std::string& dateFormat) {
    return FieldText(ev, ReportColumns(kind)[0], dateFormat);
}

void NormalizeKey(ReportKind kind, std::string& key) {
    // Only Host keys are folded, and only A to Z. Example: "Gateway-A" becomes "gateway-a"; bytes
    // outside ASCII are left unchanged.
    if (kind != ReportKind::Host) return;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

}  // namespace corvane
