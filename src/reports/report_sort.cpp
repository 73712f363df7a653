#include "reports/report_sort.h"

#include <algorithm>

#include "config/date_format.h"
#include "config/ip_address.h"

namespace corvane {
namespace {

int Bytes(const std::string& a, const std::string& b) {
    int c = a.compare(b);  // char_traits<char> compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// What one key sorts by, worked out once per group rather than per comparison.
struct SortKey {
    uint32_t group;
    int64_t number;  // address or time; -1 when a date cannot be read
};

}  // namespace

uint32_t HostSortValue(const std::string& text) {
    // Only a dotted IPv4 text gives a number: IPv6 texts sort with the names.
    if (text.find(':') != std::string::npos) return 0xFFFFFFFFu;
    const auto address = IpAddress::Parse(text);
    return address ? address->V4() : 0xFFFFFFFFu;
}

int CompareGroupRows(ReportKind kind, const std::string& a, const std::string& b,
                     const std::string& dateFormat) {
    switch (kind) {
        case ReportKind::Host: {
            uint32_t x = HostSortValue(a), y = HostSortValue(b);
            if (x != y) return x < y ? -1 : 1;
            return Bytes(a, b);
        }
        case ReportKind::TimeDate: {
            int64_t x = ParseDisplayDate(a, dateFormat), y = ParseDisplayDate(b, dateFormat);
            if (x == 0 || y == 0 || x == y) return 0;
            return x < y ? -1 : 1;
        }
        default:
            return Bytes(a, b);
    }
}

void SortGroups(ReportData& data, bool ascending) {
    const ReportKind kind = data.kind();
    std::vector<SortKey> keys;
    keys.reserve(data.order().size());
    for (uint32_t g : data.order()) {
        const std::string& key = data.group(g).key;
        int64_t number = 0;
        if (kind == ReportKind::Host) number = HostSortValue(key);
        if (kind == ReportKind::TimeDate) {
            number = ParseDisplayDate(key, data.dateFormat());
            if (number == 0) number = -1;
        }
        keys.push_back({g, number});
    }
    auto less = [&](const SortKey& x, const SortKey& y) {
        int c = 0;
        if (kind == ReportKind::Host) {
            c = x.number != y.number ? (x.number < y.number ? -1 : 1)
                                     : Bytes(data.group(x.group).key, data.group(y.group).key);
        } else if (kind == ReportKind::TimeDate) {
            c = (x.number < 0 || y.number < 0 || x.number == y.number)
                    ? 0
                    : (x.number < y.number ? -1 : 1);
        } else {
            c = Bytes(data.group(x.group).key, data.group(y.group).key);
        }
        return ascending ? c < 0 : c > 0;
    };
    // An unreadable date equals everything, which no strict order can honour;
    // such groups stay together at the end in their previous order.
    auto readable = keys.end();
    if (kind == ReportKind::TimeDate) {
        readable = std::stable_partition(keys.begin(), keys.end(),
                                         [](const SortKey& k) { return k.number >= 0; });
    }
    std::stable_sort(keys.begin(), readable, less);
    for (size_t i = 0; i < keys.size(); ++i) data.order()[i] = keys[i].group;
}

}  // namespace corvane
