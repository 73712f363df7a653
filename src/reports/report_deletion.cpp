/*
 * Turns a ReportData into the rows the results list shows and turns a chosen set of those rows
 * into deletions. VisibleRows flattens the display order and the members of open groups, and
 * RowTexts picks group or child texts for a row. SelectionForRows describes what the stored logs
 * lose, and DropRows applies the same choice to the report in memory. Both treat a child row whose
 * group row is also chosen as covered by that group.
 */
#include "reports/report_deletion.h"

#include <memory>
#include <unordered_set>

namespace corvane {

// Example: order {2, 0} with group 0 open and holding events 5 and 7 gives (2,-1), (0,-1), (0,5),
// (0,7); a closed group adds only its own row.
std::vector<ReportRow> VisibleRows(const ReportData& data) {
    std::vector<ReportRow> rows;
    for (uint32_t g : data.order()) {
        rows.push_back({g, -1});
        const auto& group = data.group(g);
        if (!group.open) continue;
        for (uint32_t e : group.members) rows.push_back({g, e});
    }
    return rows;
}

std::array<std::string, 4> RowTexts(const ReportData& data, const ReportRow& row) {
    return row.isGroup() ? data.GroupTexts(row.group)
                         : data.ChildTexts(static_cast<uint32_t>(row.event));
}

StoredEventSelection SelectionForRows(const ReportData& data, const std::vector<ReportRow>& rows) {
    StoredEventSelection selection;
    // The set sits behind a shared pointer, so copies of the matchAll closure share one set
    // instead of copying every key.
    auto keys = std::make_shared<std::unordered_set<std::string>>();
    std::unordered_set<uint32_t> groups;
    for (const auto& row : rows) {
        if (!row.isGroup()) continue;
        groups.insert(row.group);
        // Keys get the same normalisation as in matchAll, so in a Host report a chosen "Gateway"
        // group also matches "GATEWAY" in the logs.
        std::string key = data.group(row.group).key;
        NormalizeKey(data.kind(), key);
        keys->insert(std::move(key));
    }
    for (const auto& row : rows) {
        // Children of chosen groups are skipped because matchAll already covers them.
        if (row.isGroup() || groups.count(row.group)) continue;
        selection.events.push_back(data.Event(static_cast<uint32_t>(row.event)));
    }
    // With no group row chosen, matchAll is not set and only the listed events are selected.
    if (!keys->empty()) {
        const ReportKind kind = data.kind();
        const std::string dateFormat = data.dateFormat();
        // kind and dateFormat are captured by value, so the closure does not refer back to data.
        selection.matchAll = [keys, kind, dateFormat](const EventRecord& ev) {
            std::string key = ReportKey(ev, kind, dateFormat);
            NormalizeKey(kind, key);
            return keys->count(key) > 0;
        };
    }
    return selection;
}

void DropRows(ReportData& data, const std::vector<ReportRow>& rows) {
    std::unordered_set<uint32_t> groups;
    for (const auto& row : rows) {
        if (row.isGroup()) groups.insert(row.group);
    }
    for (const auto& row : rows) {
        // Events under a chosen group are left alone here because RemoveGroup below takes that
        // group whole.
        if (!row.isGroup() && !groups.count(row.group)) {
            data.RemoveMember(row.group, static_cast<uint32_t>(row.event));
        }
    }
    for (uint32_t g : groups) data.RemoveGroup(g);
}

}  // namespace corvane
