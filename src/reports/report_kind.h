#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/event_record.h"

namespace corvane {

// The entries of the report name box, in their order.
enum class ReportKind : int { Host = 0, Message = 1, Priority = 2, TimeDate = 3 };
constexpr int kReportKindCount = 4;

extern const std::array<const char*, kReportKindCount> ReportNames;

// Which field of an event each column of a report shows, left to right.
enum class EventField : int { Date = 0, Priority, Host, Message };
std::array<EventField, 4> ReportColumns(ReportKind kind);
// Column headers: "Host", "Date", "Priority", "Message" in the kind's order.
std::array<const char*, 4> ReportHeaders(ReportKind kind);
// Index of the Message column (0 in the Message report, 3 otherwise).
int MessageColumn(ReportKind kind);

// Text of one field of an event as a report shows it; Date is the display
// form of the time.
std::string FieldText(const EventRecord& ev, EventField field, const std::string& dateFormat);

// The grouping key of an event: the field of the kind.
std::string ReportKey(const EventRecord& ev, ReportKind kind, const std::string& dateFormat);

// Keys that group together share this form. Host names are case-insensitive,
// so host keys fold ASCII letter case; the other kinds compare exactly. The
// same rule decides which events a group holds when it is opened or deleted.
void NormalizeKey(ReportKind kind, std::string& key);

}  // namespace corvane
