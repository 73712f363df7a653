/*
 * Holds the event list's rows in arrival order as fixed-size slots whose four texts sit back to
 * back in large shared blocks. A Fenwick tree over the slots counts the shown ones, which turns a
 * display row (0 is the newest shown) into a slot and back in logarithmic time. An open-addressing
 * table keyed by the field hash chains identical events from newest to oldest for lookups. Removal
 * only clears a slot's alive bit, so positions stay valid until a rearrangement or compaction
 * rebuilds both indexes. Filter answers and the hold flag decide which live slots are shown.
 */
#include "monitor/event_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <unordered_set>

namespace corvane {

namespace {

constexpr size_t kChunkBytes = 1 << 20;

uint64_t HashFields(std::string_view a, std::string_view b, std::string_view c,
                    std::string_view d) {
    // Each byte is xored in and then multiplied; the last step folds high bits into low ones,
    // because the index table uses the low bits as the position.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::string_view s) {
        for (unsigned char ch : s) {
            h ^= ch;
            h *= 1099511628211ull;
        }
        h ^= 0xff;  // field separator, so "a,bc" and "ab,c" differ
        h *= 1099511628211ull;
    };
    mix(a);
    mix(b);
    mix(c);
    mix(d);
    return h ^ (h >> 29);
}

}  // namespace

EventRows::EventRows() {
    // Fenwick node j lives at index j, so index 0 is a permanent placeholder and the tree has one
    // entry more than there are slots.
    fenwick_.push_back(0);
}
EventRows::~EventRows() = default;

void EventRows::Reserve(size_t rows) {
    slots_.reserve(rows);
    fenwick_.reserve(rows + 1);
}

void EventRows::Clear() {
    slots_.clear();
    fenwick_.assign(1, 0);
    table_.clear();
    tableUsed_ = 0;
    alive_ = 0;
    shown_ = 0;
    held_ = 0;
    ++generation_;
    chunks_.clear();
    large_.clear();
    chunkUsed_ = 0;
    if (observer_) observer_->RowsCleared();
}

const char* EventRows::StoreText(std::string_view a, std::string_view b, std::string_view c,
                                 std::string_view d) {
    const size_t need = a.size() + b.size() + c.size() + d.size();
    char* out;
    // Example: 300000 bytes exceeds the 262144-byte limit and gets its own block; 1000 bytes goes
    // into the current chunk, or into a new chunk when fewer bytes remain.
    if (need > kChunkBytes / 4) {
        // A long message gets its own block, so chunks stay dense.
        large_.push_back(std::make_unique<char[]>(need));
        out = large_.back().get();
    } else {
        if (chunks_.empty() || kChunkBytes - chunkUsed_ < need) {
            chunks_.push_back(std::make_unique<char[]>(kChunkBytes));
            chunkUsed_ = 0;
        }
        out = chunks_.back().get() + chunkUsed_;
        chunkUsed_ += need;
    }
    // The four texts are written with no separator; the slot's four lengths are what split them
    // apart again in ViewOf.
    char* p = out;
    for (std::string_view s : {a, b, c, d}) {
        if (!s.empty()) std::memcpy(p, s.data(), s.size());
        p += s.size();
    }
    // Blocks are never moved, and are freed only by Clear or Compact, so this pointer stays valid
    // for as long as the slot.
    return out;
}

bool EventRows::PushTop(const EventRecord& ev) {
    return Push(ev.time, ev.priority, ev.host, ev.message, nullptr);
}

bool EventRows::PushTop(std::string_view time, std::string_view priority, std::string_view host,
                        std::string_view message) {
    return Push(time, priority, host, message, nullptr);
}

void EventRows::PushTop(const EventRecord& ev, bool show) {
    Push(ev.time, ev.priority, ev.host, ev.message, &show);
}

bool EventRows::WouldShow(const EventRecord& ev) const {
    // While holding, no new row counts as shown; without a matcher, every row matches.
    if (holding_) return false;
    if (!matcher_) return true;
    EventRowView v;
    v.time = ParseEventTime(ev.time);
    v.timeText = ev.time;
    v.priority = ev.priority;
    v.host = ev.host;
    v.message = ev.message;
    v.severity = ClassifySeverity(ev.priority);
    return matcher_(v);
}

bool EventRows::Push(std::string_view time, std::string_view priority, std::string_view host,
                     std::string_view message, const bool* show) {
    Slot s{};
    s.time = ParseEventTime(time);
    s.text = StoreText(time, priority, host, message);
    s.hash = HashFields(time, priority, host, message);
    s.prevSameHash = kNone;
    s.timeLen = static_cast<uint32_t>(time.size());
    s.priorityLen = static_cast<uint32_t>(priority.size());
    s.hostLen = static_cast<uint32_t>(host.size());
    s.messageLen = static_cast<uint32_t>(message.size());
    s.severity = static_cast<uint8_t>(ClassifySeverity(priority));
    s.flags = kAlive;
    const EventRowView view = ViewOf(s);
    // A given answer stands for the matcher, except while holding, when it
    // is false whatever the match that counts at the release.
    const bool match = show && !holding_ ? *show : (!matcher_ || matcher_(view));
    if (match) s.flags |= kMatch;
    if (holding_) {
        s.flags |= kHeld;
        ++held_;
    }
    // Shown is decided before the append, and the Fenwick entry, shown_ and the return value all
    // use that one answer.
    const bool shown = Shown(s);
    slots_.push_back(s);
    // Fenwick node j covers (j - lowbit(j), j]; every slot in it but the new one already counts.
    const size_t j = slots_.size();
    const size_t low = j & (~j + 1);
    // Example: j 6 has lowbit 2 and covers 1-based slots 5 and 6; prefix(5) minus prefix(4) adds
    // slot 5's count to the new slot's.
    fenwick_.push_back(
        static_cast<int32_t>((shown ? 1 : 0) + FenwickPrefix(j - 1) - FenwickPrefix(j - low)));
    ++alive_;
    if (shown) ++shown_;
    // The index insert comes after push_back because it reads the slot's hash from slots_ and may
    // rebuild the table from it.
    IndexInsert(static_cast<uint32_t>(j - 1));
    if (observer_) observer_->RowAdded(view);
    return shown;
}

EventRowView EventRows::ViewOf(const Slot& s) const {
    EventRowView v;
    v.time = s.time;
    const char* p = s.text;
    v.timeText = {p, s.timeLen};
    p += s.timeLen;
    v.priority = {p, s.priorityLen};
    p += s.priorityLen;
    v.host = {p, s.hostLen};
    p += s.hostLen;
    v.message = {p, s.messageLen};
    v.severity = static_cast<SeverityClass>(s.severity);
    return v;
}

EventRowView EventRows::Row(size_t row) const {
    return ViewOf(slots_[SlotOfRow(row)]);
}

EventRecord EventRows::Record(size_t row) const {
    EventRowView v = Row(row);
    // The returned record owns its copies, so it stays good after the row's block is freed by
    // Clear or Compact.
    return {std::string(v.timeText), std::string(v.priority), std::string(v.host),
            std::string(v.message)};
}

std::vector<EventRowView> EventRows::Views() const {
    std::vector<EventRowView> out;
    out.reserve(shown_);
    // Walking from the last slot gives newest first, the same order as the display rows.
    for (size_t i = slots_.size(); i-- > 0;) {
        if (Shown(slots_[i])) out.push_back(ViewOf(slots_[i]));
    }
    return out;
}

std::vector<EventRowView> EventRows::AllViews() const {
    std::vector<EventRowView> out;
    out.reserve(alive_);
    for (size_t i = slots_.size(); i-- > 0;) {
        if (slots_[i].flags & kAlive) out.push_back(ViewOf(slots_[i]));
    }
    return out;
}

void EventRows::Rearrange(const std::vector<uint32_t>& order) {
    // order[r] names the old position, among live slots counted newest first, that becomes row r.
    std::vector<uint32_t> slotOfRow;
    slotOfRow.reserve(alive_);
    for (size_t i = slots_.size(); i-- > 0;) {
        if (slots_[i].flags & kAlive) slotOfRow.push_back(static_cast<uint32_t>(i));
    }
    // An order of the wrong length leaves everything untouched.
    if (order.size() != slotOfRow.size()) return;
    // Row 0 is the newest slot, so the new slots run from the last row up.
    // The texts stay where they are; only the slots move.
    std::vector<Slot> arranged;
    arranged.reserve(alive_ + alive_ / 2);
    for (size_t r = order.size(); r-- > 0;) arranged.push_back(slots_[slotOfRow[order[r]]]);
    // Dead slots are not copied and vanish here, but their texts stay in the blocks until Compact
    // or Clear.
    slots_.swap(arranged);
    ++generation_;
    // Slot positions have changed, so both the Fenwick tree and the hash chains are rebuilt from
    // scratch.
    RebuildFenwick();
    RebuildIndex();
}

bool EventRows::SameFields(const Slot& s, const EventRecord& ev) const {
    EventRowView v = ViewOf(s);
    return v.timeText == ev.time && v.priority == ev.priority && v.host == ev.host &&
           v.message == ev.message;
}

long EventRows::FindSlot(const EventRecord& ev) const {
    const uint64_t h = HashFields(ev.time, ev.priority, ev.host, ev.message);
    // The chain runs from the newest slot to older ones, so the first live
    // match is the topmost one.
    for (uint32_t i = IndexHead(h); i != kNone; i = slots_[i].prevSameHash) {
        const Slot& s = slots_[i];
        // Dead slots stay in the chains until a rebuild, so the alive bit is checked.
        if ((s.flags & kAlive) && s.hash == h && SameFields(s, ev)) return static_cast<long>(i);
    }
    return -1;
}

long EventRows::Find(const EventRecord& ev) const {
    const uint64_t h = HashFields(ev.time, ev.priority, ev.host, ev.message);
    for (uint32_t i = IndexHead(h); i != kNone; i = slots_[i].prevSameHash) {
        const Slot& s = slots_[i];
        // Only shown slots count, so a match that is filtered out or held gives -1.
        if (Shown(s) && s.hash == h && SameFields(s, ev)) return RowOfSlot(i);
    }
    return -1;
}

long EventRows::RowOfSlot(size_t slot) const {
    if (slot >= slots_.size() || !Shown(slots_[slot])) return -1;
    // Example: with 5 shown rows, the 3rd shown slot from the oldest has prefix 3 and becomes row
    // 2; the newest shown slot has prefix 5 and becomes row 0.
    return static_cast<long>(shown_ - static_cast<size_t>(FenwickPrefix(slot + 1)));
}

void EventRows::RemoveAt(size_t row) {
    RemoveSlot(SlotOfRow(row));
}

void EventRows::RemoveSlot(size_t slot) {
    RemoveSlotKeepingIndexes(slot);
    CompactIfSparse();
}

void EventRows::CompactIfSparse() {
    const size_t dead = slots_.size() - alive_;
    // Example: 100000 slots with 30000 alive leave 70000 dead, which is more than the live ones
    // and above 65536, so compaction runs.
    if (dead > alive_ && dead > 65536) Compact();
}

std::vector<long> EventRows::FindSlots(const std::vector<const EventRecord*>& events) const {
    std::vector<long> out;
    out.reserve(events.size());
    std::unordered_set<uint32_t> taken;
    for (const EventRecord* ev : events) {
        const uint64_t h = HashFields(ev->time, ev->priority, ev->host, ev->message);
        long found = -1;
        for (uint32_t i = IndexHead(h); i != kNone; i = slots_[i].prevSameHash) {
            const Slot& s = slots_[i];
            // taken stops one slot from answering two entries: two identical records checked
            // against three identical live slots get the two newest slots, and a third such record
            // would get -1.
            if ((s.flags & kAlive) && s.hash == h && SameFields(s, *ev) && taken.insert(i).second) {
                found = static_cast<long>(i);
                break;
            }
        }
        out.push_back(found);
    }
    return out;
}

std::vector<RowRun> DescendingRowRuns(std::vector<long> rows) {
    // The highest rows come first, so removing one run does not shift the rows of the runs that
    // follow it.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<RowRun> runs;
    for (long r : rows) {
        // A run grows downward: rows 9, 5, 4, 3 give the runs {9,9} and {3,5}, with first as the
        // lowest row.
        if (!runs.empty() && runs.back().first == r + 1) {
            runs.back().first = r;
        } else {
            runs.push_back({r, r});
        }
    }
    return runs;
}

void EventRows::RemoveSlotKeepingIndexes(size_t slot) {
    Slot& s = slots_[slot];
    // Removing a dead slot again does nothing, so no counter is lowered twice.
    if (!(s.flags & kAlive)) return;
    if (Shown(s)) {
        FenwickAdd(slot, -1);
        --shown_;
    }
    if (s.flags & kHeld) --held_;
    // Only the alive bit is cleared. The slot keeps its place, its chain link and its kHeld bit,
    // so ReleaseHeld's walk does not stop early at it.
    s.flags &= static_cast<uint8_t>(~kAlive);
    --alive_;
    if (observer_) observer_->RowRemoved(ViewOf(s));
}

void EventRows::ApplyMatches(Matcher matcher, const std::vector<uint8_t>& firstSlots) {
    matcher_ = std::move(matcher);
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!(s.flags & kAlive)) continue;
        // firstSlots gives precomputed answers for the first slots by index; the rest go through
        // the new matcher, and all of them match when the matcher is empty.
        const bool match =
            i < firstSlots.size() ? firstSlots[i] != 0 : (!matcher_ || matcher_(ViewOf(s)));
        s.flags = static_cast<uint8_t>(match ? (s.flags | kMatch) : (s.flags & ~kMatch));
    }
    RebuildFenwick();
}

void EventRows::SetHolding(bool hold) {
    // Only the flag changes here; rows added while it is set are marked held and stay out of the
    // shown count until ReleaseHeld.
    holding_ = hold;
}

size_t EventRows::HeldMatching() const {
    size_t n = 0;
    // Counts the live, matching held slots from the newest back, stopping at the first slot
    // without kHeld.
    for (size_t i = slots_.size(); i-- > 0 && (slots_[i].flags & kHeld);) {
        if ((slots_[i].flags & (kAlive | kMatch)) == (kAlive | kMatch)) ++n;
    }
    return n;
}

size_t EventRows::ReleaseHeld() {
    // Held slots are the newest ones: only appends happen while holding.
    size_t released = 0;
    for (size_t i = slots_.size(); i-- > 0 && (slots_[i].flags & kHeld);) {
        Slot& s = slots_[i];
        s.flags &= static_cast<uint8_t>(~kHeld);
        if (Shown(s)) {
            // Held slots were never in the Fenwick counts, so each one that is now shown is added
            // here.
            FenwickAdd(i, +1);
            ++shown_;
            ++released;
        }
    }
    held_ = 0;
    return released;
}

size_t EventRows::SlotOfRow(size_t row) const {
    // The k-th shown slot in arrival order, k counted from the oldest.
    int64_t k = static_cast<int64_t>(shown_ - row);
    size_t pos = 0;
    const size_t n = slots_.size();
    // Binary descent finds the largest pos whose prefix stays below k, so slot pos is where the
    // count first reaches k.
    for (size_t step = std::bit_floor(n); step; step >>= 1) {
        if (pos + step <= n && fenwick_[pos + step] < k) {
            pos += step;
            k -= fenwick_[pos];
        }
    }
    return pos;
}

void EventRows::FenwickAdd(size_t slot, int delta) {
    // j & (~j + 1) is the lowest set bit of j; adding it climbs to each node that also covers this
    // slot.
    for (size_t j = slot + 1; j < fenwick_.size(); j += j & (~j + 1)) fenwick_[j] += delta;
}

int64_t EventRows::FenwickPrefix(size_t count) const {
    int64_t sum = 0;
    for (size_t j = count; j > 0; j -= j & (~j + 1)) sum += fenwick_[j];
    return sum;
}

void EventRows::RebuildFenwick() {
    // Linear build: every node passes its sum to its parent.
    fenwick_.assign(slots_.size() + 1, 0);
    // shown_ is recounted from the flags during the build.
    shown_ = 0;
    for (size_t j = 1; j < fenwick_.size(); ++j) {
        if (Shown(slots_[j - 1])) {
            fenwick_[j] += 1;
            ++shown_;
        }
        const size_t parent = j + (j & (~j + 1));
        if (parent < fenwick_.size()) fenwick_[parent] += fenwick_[j];
    }
}

uint32_t EventRows::IndexHead(uint64_t hash) const {
    // table_ stays empty until the first insert, and its size is always a power of two, so the
    // mask wraps the probes.
    if (table_.empty()) return kNone;
    const size_t mask = table_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint32_t e = table_[i];
        // Entries are never deleted from the table, so the first empty cell ends the search.
        if (e == kNone) return kNone;
        if (slots_[e].hash == hash) return e;
    }
}

void EventRows::IndexInsert(uint32_t slot) {
    // The table is kept at most half full; the first insert finds it empty and builds it.
    if ((tableUsed_ + 1) * 2 > table_.size()) {
        RebuildIndex();  // covers the new slot too
        return;
    }
    const uint64_t hash = slots_[slot].hash;
    const size_t mask = table_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        uint32_t& e = table_[i];
        if (e == kNone) {
            e = slot;
            ++tableUsed_;
            return;
        }
        // A slot with an equal hash becomes the new head and links to the old one, so chains run
        // from newest to oldest.
        if (slots_[e].hash == hash) {
            slots_[slot].prevSameHash = e;
            e = slot;
            return;
        }
    }
}

void EventRows::RebuildIndex() {
    size_t cap = 1024;
    while (cap < slots_.size() * 2 + 2) cap <<= 1;
    table_.assign(cap, kNone);
    tableUsed_ = 0;
    const size_t mask = cap - 1;
    for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
        Slot& s = slots_[slot];
        s.prevSameHash = kNone;
        if (!(s.flags & kAlive)) continue;
        for (size_t i = s.hash & mask;; i = (i + 1) & mask) {
            uint32_t& e = table_[i];
            if (e == kNone) {
                e = slot;
                ++tableUsed_;
                break;
            }
            if (slots_[e].hash == s.hash) {
                s.prevSameHash = e;
                e = slot;
                break;
            }
        }
    }
}

void EventRows::Compact() {
    std::vector<Slot> old;
    old.swap(slots_);
    // The old blocks live until the function returns, because ViewOf below still reads texts from
    // them.
    auto oldChunks = std::move(chunks_);
    auto oldLarge = std::move(large_);
    chunks_.clear();
    large_.clear();
    chunkUsed_ = 0;
    slots_.reserve(alive_ + alive_ / 2);
    ++generation_;
    for (const Slot& s : old) {
        if (!(s.flags & kAlive)) continue;
        EventRowView v = ViewOf(s);
        Slot n = s;
        n.text = StoreText(v.timeText, v.priority, v.host, v.message);
        slots_.push_back(n);
    }
    // Positions changed when the dead slots were dropped, so both indexes are rebuilt.
    RebuildFenwick();
    RebuildIndex();
}

}  // namespace corvane
