#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "monitor/event_query.h"
#include "monitor/event_rows.h"

namespace corvane {

// A pass over the events that exist when it starts, done a slice at a time
// so the window stays responsive between slices. When the list is reordered
// or compacted meanwhile, the pass starts over.
class SlotScan {
public:
    explicit SlotScan(const EventRows& rows) : rows_(rows) { Restart(); }
    virtual ~SlotScan() = default;

    // Visits up to `maxSlots` slots; true when the pass is complete.
    bool Step(size_t maxSlots);
    bool Done() const { return next_ >= end_ && generation_ == rows_.Generation(); }
    // Slots the pass covers: those that existed when it (re)started.
    size_t End() const { return end_; }

protected:
    virtual void Reset() = 0;
    virtual void Visit(size_t slot, const EventRowView& row) = 0;
    const EventRows& rows_;

private:
    void Restart();
    size_t next_ = 0, end_ = 0;
    uint64_t generation_ = 0;
};

// Which events a filter matches, slot by slot.
class FilterScan : public SlotScan {
public:
    FilterScan(const EventRows& rows, std::shared_ptr<const EventMatcher> matcher);
    const std::vector<uint8_t>& Matches() const { return matches_; }
    const std::shared_ptr<const EventMatcher>& Matcher() const { return matcher_; }

private:
    void Reset() override;
    void Visit(size_t slot, const EventRowView& row) override;
    std::shared_ptr<const EventMatcher> matcher_;
    std::vector<uint8_t> matches_;
};

struct TopEntry {
    std::string text;
    int count = 0;
    bool operator==(const TopEntry&) const = default;
};

// The hosts and messages with the most events since a time.
class TopScan : public SlotScan {
public:
    TopScan(const EventRows& rows, int64_t from, size_t limit = 10);
    // Valid once Step returned true.
    std::vector<TopEntry> Hosts() const;
    std::vector<TopEntry> Messages() const;

private:
    void Reset() override;
    void Visit(size_t slot, const EventRowView& row) override;
    struct Seen {
        int count = 0;
        uint32_t slot = 0;  // an event that holds the text
    };
    std::vector<TopEntry> Top(const std::unordered_map<uint64_t, Seen>& seen, bool host) const;

    int64_t from_;
    size_t limit_;
    std::unordered_map<uint64_t, Seen> hosts_, messages_;
};

}  // namespace corvane
