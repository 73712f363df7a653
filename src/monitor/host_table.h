#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "monitor/event_rows.h"

namespace corvane {

// What the list holds from one sender.
struct HostStats {
    std::string host;
    int64_t firstSeen = 0;  // earliest and latest event time seen from it
    int64_t lastSeen = 0;
    std::array<int, kSeverityClassCount> counts{};
    int total = 0;
};

// Every sender in the events list, kept current as events come and go. A
// host leaves the table with its last event. First and last seen only widen:
// a removed event does not narrow them.
class HostTable {
public:
    void Add(const EventRowView& row);
    void Remove(const EventRowView& row);
    void Clear();

    size_t Size() const { return hosts_.size(); }
    const HostStats* Find(std::string_view host) const;
    std::vector<HostStats> Snapshot() const;
    std::vector<std::string> Names() const;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, HostStats, Hash, std::equal_to<>> hosts_;
};

enum class HostColumn {
    Host,
    FirstSeen,
    LastSeen,
    SilentFor,
    Total,
    // Followed by one column per severity class, in class order.
    FirstClass,
};
constexpr int kHostColumnCount = static_cast<int>(HostColumn::FirstClass) + kSeverityClassCount;

// Orders hosts by a column; ties keep the host order (addresses by number,
// names after them). Silent for is the reverse of last seen.
void SortHosts(std::vector<HostStats>& hosts, int column, bool ascending);

// "45 s", "12 min", "3 h 5 min", "2 d 4 h".
std::string FormatSilence(int64_t seconds);

}  // namespace corvane
