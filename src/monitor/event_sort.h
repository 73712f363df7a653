#pragma once

#include <cstdint>
#include <string_view>

#include "monitor/event_rows.h"

namespace corvane {

enum class EventColumn { Date = 0, Priority = 1, Host = 2, Message = 3 };

// Sort state of the events list, shared by every column: each click reverses
// the direction, so the very first click sorts descending.
struct EventSortState {
    int column = -1;
    bool ascending = true;

    // Returns the new direction.
    bool Click(int clicked) {
        column = clicked;
        ascending = !ascending;
        return ascending;
    }
};

// A dotted IPv4 address as a number, first octet most significant; anything
// else reads as 255.255.255.255, so names sort after addresses.
uint32_t HostSortKey(std::string_view host);

// Ascending comparison of two rows on a column: Date by the raw time, Host by
// HostSortKey then bytes, Priority and Message by unsigned bytes.
int CompareEventRows(const EventRowView& a, const EventRowView& b, EventColumn column);

// Reorders the list by the column, shown and hidden events alike. Equal rows
// keep their relative order. Held events must be released first.
void SortEventRows(EventRows& rows, EventColumn column, bool ascending);

}  // namespace corvane
