#pragma once

#include "reports/report_data.h"

namespace corvane {

// A dotted IPv4 address as a number, first octet most significant; any other
// text reads as 255.255.255.255.
uint32_t HostSortValue(const std::string& text);

// Compares two group keys for the ascending order of column 0: hosts by
// address (names after all addresses, ties byte-wise), dates by time (an
// unreadable date equals everything), messages and priorities byte-wise.
int CompareGroupRows(ReportKind kind, const std::string& a, const std::string& b,
                     const std::string& dateFormat);

// Sorts the display order of the groups by their keys, stably.
void SortGroups(ReportData& data, bool ascending);

}  // namespace corvane
