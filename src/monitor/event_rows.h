#pragma once

#include <cstdint>
#include <functional>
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

// Told of every event that enters or leaves the list, shown or not.
class IEventRowsObserver {
public:
    virtual ~IEventRowsObserver() = default;
    virtual void RowAdded(const EventRowView& row) = 0;
    virtual void RowRemoved(const EventRowView& row) = 0;
    virtual void RowsCleared() = 0;
};

// The events list as the window shows it: row 0 is the newest shown event.
// Every stored event has a slot, kept in arrival order with tombstones, so a
// new top row is an append; a slot is shown when the current filter matches
// it and it is not held back by a pause. A Fenwick tree over the shown slots
// maps a row to its slot. A hash of the four raw fields finds the event a
// "Delete:" names without a linear search, shown or not.
// Not thread-safe: the window touches it from its own thread only.
class EventRows {
public:
    using Matcher = std::function<bool(const EventRowView&)>;

    EventRows();
    ~EventRows();
    EventRows(const EventRows&) = delete;
    EventRows& operator=(const EventRows&) = delete;

    // Shown rows.
    size_t Count() const { return shown_; }
    // Every event in the list, shown or not.
    size_t Total() const { return alive_; }
    // Events that arrived while holding and wait to be shown.
    size_t Held() const { return held_; }
    void Reserve(size_t rows);
    void Clear();

    // Adds the event as the newest slot; true when it shows as row 0.
    bool PushTop(const EventRecord& ev);
    bool PushTop(std::string_view time, std::string_view priority, std::string_view host,
                 std::string_view message);
    // Whether PushTop would show the event now, so a view can be told first.
    bool WouldShow(const EventRecord& ev) const;
    // PushTop with the answer of WouldShow, which it does not ask again.
    void PushTop(const EventRecord& ev, bool show);

    EventRowView Row(size_t row) const;
    EventRecord Record(size_t row) const;
    // Every shown row, top to bottom, in one pass.
    std::vector<EventRowView> Views() const;
    // Every event, shown or not, newest first: the order Rearrange takes.
    std::vector<EventRowView> AllViews() const;

    // Puts the events in a new order: new position i is AllViews()[order[i]].
    // Events added later still go on top.
    void Rearrange(const std::vector<uint32_t>& order);

    // The topmost event whose four raw fields equal the event's, as a slot;
    // -1 when none.
    long FindSlot(const EventRecord& ev) const;
    // The shown row of a slot; -1 when it is not shown.
    long RowOfSlot(size_t slot) const;
    // The topmost shown row whose fields equal the event's; -1 when none.
    long Find(const EventRecord& ev) const;
    void RemoveAt(size_t row);
    void RemoveSlot(size_t slot);
    // The slots of many events at once: each the topmost live slot with the
    // event's fields that no earlier event of the list took (so two equal
    // events name two slots); -1 for an event with none left.
    std::vector<long> FindSlots(const std::vector<const EventRecord*>& events) const;
    // RemoveSlot that keeps every slot index valid; CompactIfSparse after the
    // last one gives the space back.
    void RemoveSlotKeepingIndexes(size_t slot);
    void CompactIfSparse();

    // Slots by index, for passes that walk every event (filters, statistics).
    // Indexes stay valid until Generation() changes.
    size_t SlotCount() const { return slots_.size(); }
    bool SlotAlive(size_t slot) const { return slots_[slot].flags & kAlive; }
    EventRowView SlotView(size_t slot) const { return ViewOf(slots_[slot]); }
    uint64_t Generation() const { return generation_; }

    // The filter that decides which new events show; null shows all. Rows
    // already in the list keep their state until ApplyMatches.
    void SetMatcher(Matcher matcher) { matcher_ = std::move(matcher); }
    // Sets the matcher and the state of every slot: the first slots from
    // `firstSlots` (1 = matches), the rest through the matcher.
    void ApplyMatches(Matcher matcher, const std::vector<uint8_t>& firstSlots = {});

    // While holding, new events are kept but not shown. Releasing shows those
    // that match as the top rows and returns how many they are.
    void SetHolding(bool hold);
    bool Holding() const { return holding_; }
    // How many rows ReleaseHeld would show.
    size_t HeldMatching() const;
    size_t ReleaseHeld();

    void SetObserver(IEventRowsObserver* observer) { observer_ = observer; }

private:
    enum : uint8_t { kAlive = 1, kMatch = 2, kHeld = 4 };
    struct Slot {
        int64_t time;
        const char* text;  // time, priority, host, message back to back
        uint64_t hash;
        uint32_t prevSameHash;  // older slot with the same hash, or kNone
        uint32_t timeLen, priorityLen, hostLen, messageLen;
        uint8_t severity;
        uint8_t flags;
    };
    static constexpr uint32_t kNone = 0xffffffffu;
    static bool Shown(const Slot& s) {
        return (s.flags & (kAlive | kMatch | kHeld)) == (kAlive | kMatch);
    }

    bool Push(std::string_view time, std::string_view priority, std::string_view host,
              std::string_view message, const bool* show);
    const char* StoreText(std::string_view a, std::string_view b, std::string_view c,
                          std::string_view d);
    EventRowView ViewOf(const Slot& s) const;
    bool SameFields(const Slot& s, const EventRecord& ev) const;
    size_t SlotOfRow(size_t row) const;
    void FenwickAdd(size_t slot, int delta);
    int64_t FenwickPrefix(size_t count) const;
    void IndexInsert(uint32_t slot);
    uint32_t IndexHead(uint64_t hash) const;
    void RebuildIndex();
    void RebuildFenwick();
    void Compact();

    std::vector<Slot> slots_;
    std::vector<int32_t> fenwick_;  // 1-based over slots_
    std::vector<uint32_t> table_;   // open addressing: newest slot per hash
    size_t tableUsed_ = 0;
    size_t alive_ = 0;
    size_t shown_ = 0;
    size_t held_ = 0;
    bool holding_ = false;
    uint64_t generation_ = 0;
    Matcher matcher_;
    IEventRowsObserver* observer_ = nullptr;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<std::unique_ptr<char[]>> large_;
    size_t chunkUsed_ = 0;
};

// Runs of consecutive rows in a list of rows, bottom run first and each
// run as [first, last]; removing them in this order keeps the rows of the
// runs still to come. Duplicates count once.
struct RowRun {
    long first;
    long last;
};
std::vector<RowRun> DescendingRowRuns(std::vector<long> rows);

}  // namespace corvane
