/*
 * Keeps per-host tallies of the events list in a hash map keyed by host name and turns them into
 * display-ready data. Remove undoes the counts of an earlier Add of the same row, as EventStats
 * calls them. Snapshot and Names copy the map out. SortHosts and FormatSilence then work on those
 * copies.
 */
#include "monitor/host_table.h"

#include <algorithm>

#include "monitor/event_sort.h"

namespace corvane {

void HostTable::Add(const EventRowView& row) {
    auto it = hosts_.find(row.host);
    if (it == hosts_.end()) {
        HostStats s;
        s.host = std::string(row.host);
        s.firstSeen = s.lastSeen = row.time;
        // The pair builds its key before its value, so the key is copied from s.host before s is
        // moved from.
        it = hosts_.emplace(s.host, std::move(s)).first;
    } else {
        it->second.firstSeen = std::min(it->second.firstSeen, row.time);
        it->second.lastSeen = std::max(it->second.lastSeen, row.time);
    }
    // The severity indexes the counters directly, so it must be below kSeverityClassCount.
    ++it->second.counts[static_cast<int>(row.severity)];
    ++it->second.total;
}

void HostTable::Remove(const EventRowView& row) {
    auto it = hosts_.find(row.host);
    // A row whose host is not in the table changes nothing.
    if (it == hosts_.end()) return;
    --it->second.counts[static_cast<int>(row.severity)];
    if (--it->second.total <= 0) hosts_.erase(it);
}

void HostTable::Clear() {
    hosts_.clear();
}

const HostStats* HostTable::Find(std::string_view host) const {
    auto it = hosts_.find(host);
    return it == hosts_.end() ? nullptr : &it->second;
}

std::vector<HostStats> HostTable::Snapshot() const {
    std::vector<HostStats> out;
    out.reserve(hosts_.size());
    // The copies come out in the map's own order, which is not sorted.
    for (const auto& [name, stats] : hosts_) out.push_back(stats);
    return out;
}

std::vector<std::string> HostTable::Names() const {
    std::vector<std::string> out;
    out.reserve(hosts_.size());
    for (const auto& [name, stats] : hosts_) out.push_back(name);
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        // Dotted IPv4 hosts come first, ordered by number. Names and IPv6 texts share the top key
        // and then order by bytes.
        const uint32_t ka = HostSortKey(a), kb = HostSortKey(b);
        return ka != kb ? ka < kb : a < b;
    });
    return out;
}

void SortHosts(std::vector<HostStats>& hosts, int column, bool ascending) {
    auto key = [column](const HostStats& h) -> int64_t {
        // Every class column clamps to FirstClass, and the offset then picks the counter: column
        // FirstClass+2 reads counts[2]. The Host column never reaches this key.
        switch (
            static_cast<HostColumn>(std::min(column, static_cast<int>(HostColumn::FirstClass)))) {
            case HostColumn::FirstSeen:
                return h.firstSeen;
            case HostColumn::LastSeen:
                return h.lastSeen;
            case HostColumn::SilentFor:
                // A longer silence means an older last seen, so negating it sorts silence
                // ascending.
                return -h.lastSeen;
            case HostColumn::Total:
                return h.total;
            case HostColumn::FirstClass:
                return h.counts[column - static_cast<int>(HostColumn::FirstClass)];
            case HostColumn::Host:
                break;
        }
        return 0;
    };
    auto hostLess = [](const HostStats& a, const HostStats& b) {
        const uint32_t ka = HostSortKey(a.host), kb = HostSortKey(b.host);
        return ka != kb ? ka < kb : a.host < b.host;
    };
    std::sort(hosts.begin(), hosts.end(), [&](const HostStats& a, const HostStats& b) {
        const HostStats& x = ascending ? a : b;
        const HostStats& y = ascending ? b : a;
        if (column != static_cast<int>(HostColumn::Host)) {
            const int64_t kx = key(x), ky = key(y);
            if (kx != ky) return kx < ky;
            return hostLess(a, b);  // ties always by host, ascending
        }
        return hostLess(x, y);
    });
}

std::string FormatSilence(int64_t seconds) {
    // Negative spans show as 0 s. For example, 11100 s is 185 min, which is 3 h, giving "3 h 5
    // min".
    if (seconds < 0) seconds = 0;
    if (seconds < 60) return std::to_string(seconds) + " s";
    const int64_t minutes = seconds / 60;
    if (minutes < 60) return std::to_string(minutes) + " min";
    const int64_t hours = minutes / 60;
    if (hours < 24) return std::to_string(hours) + " h " + std::to_string(minutes % 60) + " min";
    return std::to_string(hours / 24) + " d " + std::to_string(hours % 24) + " h";
}

}  // namespace corvane
