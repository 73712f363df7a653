/*
 * Indexes include filters once and answers, for each event, which of them pass the record test.
 * The constructor gives every priority text an id and records each condition's facility/severity
 * verdict per id. It then files each condition under one route: IPv6 host list, IPv4 interval
 * cover, message-word grams, or a direct list per priority. Match collects candidates from these
 * routes and stamps seen_ with the current epoch so each candidate is tested once. It runs
 * CompiledCondition::RecordTest on each and sorts the indices that pass.
 */
#include "alerts/condition_index.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

// 2^18 gram buckets, kept in a bitmap of 2^18 / 64 = 4096 words.
constexpr int kGramBits = 18;
// A word shorter than one gram cannot be sampled.
constexpr size_t kMinWord = 4;
// Upper bound on the sampling stride, reached only when every word has at least 19 bytes.
constexpr uint32_t kMaxStride = 16;

// Letters fold to lower case; other bytes change too, but the same way on
// both sides, so a true match is never missed (and a false one is tested).
uint32_t Gram(const char* at) {
    uint32_t g;
    // memcpy reads four bytes at any alignment; host byte order is used for both words and
    // messages, so the two sides agree.
    std::memcpy(&g, at, sizeof g);
    return g | 0x20202020u;
}

uint32_t GramBucket(uint32_t gram) {
    // A multiplicative hash whose top 18 bits give a bucket from 0 to 262143.
    return (gram * 0x9E3779B1u) >> (32 - kGramBits);
}

// The longest run of the pattern without a star: every text the pattern
// matches holds it (letters in either case).
std::string_view LongestWord(std::string_view pattern) {
    std::string_view best;
    while (!pattern.empty()) {
        // For example, "*disk*full*" yields "", "disk", "full" and ""; "disk" is kept, because a
        // later word only replaces the best when it is strictly longer.
        const size_t star = pattern.find('*');
        const std::string_view word = pattern.substr(0, star);
        if (word.size() > best.size()) best = word;
        if (star == std::string_view::npos) break;
        pattern.remove_prefix(star + 1);
    }
    return best;
}

}  // namespace

ConditionIndex::ConditionIndex(const std::vector<CFilterItem>& items)
    : direct_(kPriorityIds), scanNeeded_(kPriorityIds, false), gramBits_((1u << kGramBits) / 64) {
    // Every priority text an event can carry, and "Unknown".
    std::vector<std::string> texts;
    for (int pri = -1; pri < 192; ++pri) {
        // Texts that repeat keep the id of their first appearance, with ids given in order of
        // first appearance.
        std::string text = DecodePriority(pri);
        if (!priorityIds_.count(text)) {
            priorityIds_.emplace(text, static_cast<uint16_t>(texts.size()));
            texts.push_back(std::move(text));
        }
    }

    struct Word {
        uint32_t condition;
        std::string_view text;
    };
    std::vector<Word> words;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // base, top
    std::vector<uint32_t> ranged;
    for (const CFilterItem& item : items) {
        const uint32_t i = static_cast<uint32_t>(conditions_.size());
        const Condition condition = Condition::Of(item);
        Entry entry{CompiledCondition(condition), {}};
        const WildcardPattern facility(item.facility), severity(item.severity);
        for (size_t id = 0; id < texts.size(); ++id) {
            // Each priority text is split the way an event's priority is split, so the patterns
            // are judged here exactly as they would be for an event.
            const EventFields fields = EventFields::Of("", texts[id], "");
            entry.priorities[id] =
                facility.Match(fields.facility) && severity.Match(fields.severity);
        }
        entry.priorities[kPriorityIds - 1] = true;  // an unknown text: tested in full
        conditions_.push_back(std::move(entry));

        // A host containing ':' is IPv6; such conditions are tested for every event.
        if (item.host.find(':') != std::string::npos) {
            v6Hosts_.push_back(i);
            continue;
        }
        const uint32_t base = ParseIPv4(item.host);
        const uint32_t top = base | ~MaskFromLength(ParseMaskLength(item.maskBits));
        if (base != 0 || top != 0xFFFFFFFFu) {
            ranges.emplace_back(base, top);
            ranged.push_back(i);
            continue;
        }
        const std::string_view word = LongestWord(item.message);
        // Without a word of at least four bytes, the condition is listed directly under every
        // priority id its patterns accept.
        if (word.size() >= kMinWord) {
            words.push_back({i, word});
        } else {
            for (size_t id = 0; id < kPriorityIds; ++id) {
                if (conditions_[i].priorities[id]) direct_[id].push_back(i);
            }
        }
    }

    // Host ranges: the points where coverage changes, and who covers each piece.
    for (const auto& [base, top] : ranges) {
        starts_.push_back(base);
        // No end point is added when top is the last address, since top + 1 would wrap to 0.
        if (top != 0xFFFFFFFFu) starts_.push_back(top + 1);
    }
    // Start 0 puts every address in some piece, so the upper_bound minus one in Match never goes
    // below zero.
    starts_.push_back(0);
    std::sort(starts_.begin(), starts_.end());
    starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
    covering_.resize(starts_.size());
    for (size_t r = 0; r < ranges.size(); ++r) {
        const auto [base, top] = ranges[r];
        // For example, ranges [10,19] and [15,30] give starts 0, 10, 15, 20, 31. The first range
        // covers the pieces at 10 and 15; the second covers 15 and 20.
        for (size_t s = static_cast<size_t>(std::lower_bound(starts_.begin(), starts_.end(), base) -
                                            starts_.begin());
             s < starts_.size() && starts_[s] <= top; ++s) {
            covering_[s].push_back(ranged[r]);
        }
    }

    // Words: the stride the shortest allows, then the grams each may show.
    if (!words.empty()) {
        stride_ = kMaxStride;
        for (const Word& w : words) {
            // The stride is the shortest word length minus 3, capped at 16; for example, a
            // shortest word of 6 bytes gives stride 3.
            stride_ = std::min<uint32_t>(stride_, static_cast<uint32_t>(w.text.size() - 3));
        }
    }
    for (const Word& w : words) {
        for (uint32_t offset = 0; offset < stride_; ++offset) {
            const uint32_t bucket = GramBucket(Gram(w.text.data() + offset));
            gramBits_[bucket / 64] |= uint64_t{1} << (bucket % 64);
            auto& list = gramConditions_[bucket];
            // One word's grams often share a bucket, so a repeat of the last entry is skipped; any
            // remaining duplicates are filtered by seen_.
            if (list.empty() || list.back() != w.condition) list.push_back(w.condition);
        }
        for (size_t id = 0; id < kPriorityIds; ++id) {
            // Events whose priority no word condition accepts skip the scan entirely.
            if (conditions_[w.condition].priorities[id]) scanNeeded_[id] = true;
        }
    }
    // Every stamp starts at 0, while Match's first epoch is 1.
    seen_.assign(conditions_.size(), 0);
}

uint16_t ConditionIndex::PriorityId(std::string_view priority) {
    // Consecutive events often share a priority, so the last answer is reused without hashing.
    if (priority == lastPriority_) return lastPriorityId_;
    const auto it = priorityIds_.find(std::string(priority));
    lastPriority_.assign(priority);
    // An unknown text maps to the last id, which every entry accepts and which makes Match test
    // every condition.
    lastPriorityId_ = it == priorityIds_.end() ? kPriorityIds - 1 : it->second;
    return lastPriorityId_;
}

void ConditionIndex::Consider(uint32_t i, const IpAddress& address, const EventFields& event,
                              uint16_t priority, std::vector<uint32_t>& out) {
    // A condition reached by several routes is tested only once per event.
    if (seen_[i] == epoch_) return;
    seen_[i] = epoch_;
    const Entry& entry = conditions_[i];
    if (entry.priorities[priority] && entry.condition.RecordTest(address, event)) out.push_back(i);
}

void ConditionIndex::ScanMessage(std::string_view message, uint16_t priority,
                                 const IpAddress& address, const EventFields& event,
                                 std::vector<uint32_t>& out) {
    if (message.size() < kMinWord) return;
    const char* text = message.data();
    // The last position at which a whole 4-byte gram fits.
    const size_t last = message.size() - kMinWord;
    for (size_t q = 0; q <= last; q += stride_) {
        const uint32_t bucket = GramBucket(Gram(text + q));
        // The bitmap rejects most positions before the hash look-up.
        if (!(gramBits_[bucket / 64] >> (bucket % 64) & 1)) continue;
        const auto it = gramConditions_.find(bucket);
        if (it == gramConditions_.end()) continue;
        for (uint32_t i : it->second) Consider(i, address, event, priority, out);
    }
}

void ConditionIndex::Match(const IpAddress& address, std::string_view priority,
                           const EventFields& event, std::vector<uint32_t>& out) {
    out.clear();
    if (conditions_.empty()) return;
    // On wrap-around the stamps are reset, so an old stamp can never equal the new epoch.
    if (++epoch_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        epoch_ = 1;
    }
    const uint16_t id = PriorityId(priority);
    for (uint32_t i : direct_[id]) Consider(i, address, event, id, out);
    if (scanNeeded_[id]) ScanMessage(event.message, id, address, event, out);
    for (uint32_t i : v6Hosts_) Consider(i, address, event, id, out);
    // An IPv4 range never holds an IPv6 sender.
    if (!covering_.empty() && address.IsV4()) {
        const size_t s = static_cast<size_t>(
            std::upper_bound(starts_.begin(), starts_.end(), address.V4()) - starts_.begin() - 1);
        for (uint32_t i : covering_[s]) Consider(i, address, event, id, out);
    }
    if (id == kPriorityIds - 1) {
        // A priority text outside the table: every condition is tested.
        for (uint32_t i = 0; i < conditions_.size(); ++i) Consider(i, address, event, id, out);
    }
    // The routes add indices out of order, and sorting returns them ascending.
    std::sort(out.begin(), out.end());
}

}  // namespace corvane
