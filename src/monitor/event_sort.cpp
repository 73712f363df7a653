#include "monitor/event_sort.h"

#include <algorithm>
#include <vector>

#include "config/ip_address.h"

namespace corvane {

uint32_t HostSortKey(std::string_view host) {
    constexpr uint32_t kNotAnAddress = 0xffffffffu;
    // Names and IPv6 texts sort after every IPv4 address. Without a colon
    // only the dotted form can be read, and it is read cheaply.
    if (host.find(':') != std::string_view::npos) return kNotAnAddress;
    const auto address = IpAddress::ParseLenient(host);
    return address ? address->V4() : kNotAnAddress;
}

namespace {

int CompareBytes(std::string_view a, std::string_view b) {
    // string_view compares chars through char_traits<char>, which orders as
    // unsigned bytes.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string_view Text(const EventRowView& r, EventColumn column) {
    switch (column) {
        case EventColumn::Priority:
            return r.priority;
        case EventColumn::Host:
            return r.host;
        case EventColumn::Message:
            return r.message;
        case EventColumn::Date:
            return r.timeText;
    }
    return {};
}

struct Keyed {
    uint64_t key;  // time, or host number; 0 for text columns
    uint32_t row;
};

}  // namespace

int CompareEventRows(const EventRowView& a, const EventRowView& b, EventColumn column) {
    switch (column) {
        case EventColumn::Date:
            return a.time < b.time ? -1 : (a.time > b.time ? 1 : 0);
        case EventColumn::Host: {
            const uint32_t ka = HostSortKey(a.host), kb = HostSortKey(b.host);
            if (ka != kb) return ka < kb ? -1 : 1;
            return CompareBytes(a.host, b.host);
        }
        default:
            return CompareBytes(Text(a, column), Text(b, column));
    }
}

void SortEventRows(EventRows& rows, EventColumn column, bool ascending) {
    // Hidden events are sorted too, so they fall into place when shown.
    const size_t n = rows.Total();
    if (n < 2) return;
    std::vector<EventRowView> views = rows.AllViews();
    std::vector<Keyed> order(n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t key = 0;
        if (column == EventColumn::Date) {
            // Shift so negative times order before positive ones as unsigned.
            key = static_cast<uint64_t>(views[i].time) ^ (uint64_t{1} << 63);
        } else if (column == EventColumn::Host) {
            key = HostSortKey(views[i].host);
        }
        order[i] = {key, static_cast<uint32_t>(i)};
    }
    const bool byText = column != EventColumn::Date;
    auto less = [&](const Keyed& a, const Keyed& b) {
        const Keyed& x = ascending ? a : b;
        const Keyed& y = ascending ? b : a;
        if (x.key != y.key) return x.key < y.key;
        if (!byText) return false;
        return Text(views[x.row], column).compare(Text(views[y.row], column)) < 0;
    };
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<uint32_t> rowOrder(n);
    for (size_t i = 0; i < n; ++i) rowOrder[i] = order[i].row;
    rows.Rearrange(rowOrder);
}

}  // namespace corvane
