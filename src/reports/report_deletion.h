#pragma once

#include <cstdint>
#include <vector>

#include "engine/event_deletion.h"
#include "reports/report_data.h"

namespace corvane {

// One row of the results list: a group row (event < 0) or one event under it.
struct ReportRow {
    uint32_t group = 0;
    int64_t event = -1;
    bool isGroup() const { return event < 0; }
    bool operator==(const ReportRow&) const = default;
};

// The rows shown: each group in display order, followed by its events when open.
std::vector<ReportRow> VisibleRows(const ReportData& data);
// The four texts of a row, in column order.
std::array<std::string, 4> RowTexts(const ReportData& data, const ReportRow& row);

// What deleting these rows takes from the log files: the exact events of the
// child rows, and every stored event whose key falls in a selected group (by
// the key rule of the kind, so also events never opened or read since).
StoredEventSelection SelectionForRows(const ReportData& data, const std::vector<ReportRow>& rows);

// Takes the rows out of the report: selected groups go whole, selected events
// leave their group, and a group left without events goes too.
void DropRows(ReportData& data, const std::vector<ReportRow>& rows);

}  // namespace corvane
