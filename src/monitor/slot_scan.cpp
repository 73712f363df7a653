/*
 * Drives sliced passes over the row slots. Step visits slots in order up to a fixed end. If the
 * rows' generation changed, it restarts from slot zero and calls the derived Reset first.
 * FilterScan records one match byte per slot. TopScan counts hosts and messages by a hash of their
 * text for events at or after a time, and picks the most frequent.
 */
#include "monitor/slot_scan.h"

#include <algorithm>

namespace corvane {

void SlotScan::Restart() {
    generation_ = rows_.Generation();
    next_ = 0;
    end_ = rows_.SlotCount();
}

bool SlotScan::Step(size_t maxSlots) {
    if (generation_ != rows_.Generation()) {
        Restart();
        Reset();
    }
    // For example, with end_ 20000, next_ 16384 and maxSlots 8192, this step visits 3616 slots and
    // returns true.
    const size_t stop = std::min(end_, next_ + maxSlots);
    for (; next_ < stop; ++next_) {
        if (rows_.SlotAlive(next_)) Visit(next_, rows_.SlotView(next_));
    }
    return next_ >= end_;
}

FilterScan::FilterScan(const EventRows& rows, std::shared_ptr<const EventMatcher> matcher)
    : SlotScan(rows), matcher_(std::move(matcher)) {
    Reset();
}

void FilterScan::Reset() {
    matches_.assign(End(), 0);
}

void FilterScan::Visit(size_t slot, const EventRowView& row) {
    matches_[slot] = matcher_->Matches(row) ? 1 : 0;
}

TopScan::TopScan(const EventRows& rows, int64_t from, size_t limit)
    : SlotScan(rows), from_(from), limit_(limit) {}

void TopScan::Reset() {
    hosts_.clear();
    messages_.clear();
}

void TopScan::Visit(size_t slot, const EventRowView& row) {
    if (row.time < from_) return;
    // Keyed by a hash of the text: no copy of a million messages.
    Seen& h = hosts_[std::hash<std::string_view>{}(row.host)];
    ++h.count;
    h.slot = static_cast<uint32_t>(slot);
    Seen& m = messages_[std::hash<std::string_view>{}(row.message)];
    ++m.count;
    m.slot = static_cast<uint32_t>(slot);
}

std::vector<TopEntry> TopScan::Top(const std::unordered_map<uint64_t, Seen>& seen,
                                   bool host) const {
    std::vector<Seen> all;
    all.reserve(seen.size());
    for (const auto& entry : seen) all.push_back(entry.second);
    // A limit larger than the number of distinct texts returns all of them.
    const size_t n = std::min(limit_, all.size());
    // Ties go to the text seen most recently; only the winners' texts are copied.
    std::partial_sort(all.begin(), all.begin() + static_cast<long>(n), all.end(),
                      [](const Seen& a, const Seen& b) {
                          return a.count != b.count ? a.count > b.count : a.slot > b.slot;
                      });
    std::vector<TopEntry> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // The text is read back through the slot of the last event seen with that hash.
        const EventRowView row = rows_.SlotView(all[i].slot);
        out.push_back({std::string(host ? row.host : row.message), all[i].count});
    }
    return out;
}

std::vector<TopEntry> TopScan::Hosts() const {
    return Top(hosts_, true);
}
std::vector<TopEntry> TopScan::Messages() const {
    return Top(messages_, false);
}

}  // namespace corvane
