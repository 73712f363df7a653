#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/event_record.h"

namespace corvane {

// One row of the events list, pointing into the list's own storage; valid
// until the list changes.
struct EventRowView {
    int64_t time = 0;
    std::string_view timeText;
    std::string_view priority;
    std::string_view host;
    std::string_view message;
    SeverityClass severity = SeverityClass::Unknown;
};

// The events list as the window shows it: row 0 is the newest event. Rows are
// kept in arrival order with tombstones, so a new top row is an append, and a
// Fenwick tree over the live rows maps a shown row to its slot. A hash of the
// four raw fields finds the row a "Delete:" names without a linear search.
// Not thread-safe: the window touches it from its own thread only.
class EventRows {
public:
    EventRows();
    ~EventRows();
    EventRows(const EventRows&) = delete;
    EventRows& operator=(const EventRows&) = delete;

    size_t Count() const { return alive_; }
    void Reserve(size_t rows);
    void Clear();

    // Adds the event as the new top row (row 0).
    void PushTop(const EventRecord& ev);
    void PushTop(std::string_view time, std::string_view priority, std::string_view host,
                 std::string_view message);

    EventRowView Row(size_t row) const;
    EventRecord Record(size_t row) const;
    // Every row, top to bottom, in one pass.
    std::vector<EventRowView> Views() const;

    // Puts the rows in a new order: new row i is the current row order[i].
    // Rows added later still go on top.
    void Rearrange(const std::vector<uint32_t>& order);

    // The topmost row whose four raw fields equal the event's; -1 when none.
    long Find(const EventRecord& ev) const;
    void RemoveAt(size_t row);

private:
    struct Slot {
        int64_t time;
        const char* text;  // time, priority, host, message back to back
        uint64_t hash;
        uint32_t prevSameHash;  // older slot with the same hash, or kNone
        uint32_t timeLen, priorityLen, hostLen, messageLen;
        uint8_t severity;
        bool alive;
    };
    static constexpr uint32_t kNone = 0xffffffffu;

    const char* StoreText(std::string_view a, std::string_view b, std::string_view c,
                          std::string_view d);
    EventRowView ViewOf(const Slot& s) const;
    bool SameFields(const Slot& s, const EventRecord& ev) const;
    size_t SlotOfRow(size_t row) const;
    size_t RowOfSlot(size_t slot) const;
    void FenwickAdd(size_t slot, int delta);
    int64_t FenwickPrefix(size_t count) const;
    void IndexInsert(uint32_t slot);
    uint32_t IndexHead(uint64_t hash) const;
    void RebuildIndex();
    void RebuildFenwick();  // every slot live
    void Compact();

    std::vector<Slot> slots_;
    std::vector<int32_t> fenwick_;  // 1-based over slots_
    std::vector<uint32_t> table_;   // open addressing: newest slot per hash
    size_t tableUsed_ = 0;
    size_t alive_ = 0;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<std::unique_ptr<char[]>> large_;
    size_t chunkUsed_ = 0;
};

}  // namespace corvane
