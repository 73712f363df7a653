#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/settings.h"
#include "engine/filters.h"

namespace corvane {

// Which of many conditions (include filters) pass the record test for one
// event, without trying each of them. Candidates come from what a condition
// needs: its facility and severity patterns are decided once per priority
// text, its host range by a look-up among sorted intervals, and the longest
// word of its message pattern by a sampled scan of the message; only
// candidates are tested in full. The answers are those of
// CompiledCondition::RecordTest. Engine thread only.
class ConditionIndex {
public:
    ConditionIndex() = default;
    explicit ConditionIndex(const std::vector<CFilterItem>& conditions);

    // Indices of the conditions that hold, ascending, into `out` (cleared).
    // `address` is the sender's address (no address: 255.255.255.255);
    // `event` holds the parts of `priority`.
    void Match(const IpAddress& address, std::string_view priority, const EventFields& event,
               std::vector<uint32_t>& out);

    size_t size() const { return conditions_.size(); }

private:
    // Distinct priority texts: the 192 a PRI gives and "Unknown"; one more
    // id stands for a text outside the table.
    static constexpr size_t kPriorityIds = 194;
    using PrioritySet = std::bitset<kPriorityIds>;

    struct Entry {
        CompiledCondition condition;
        PrioritySet priorities;
    };

    uint16_t PriorityId(std::string_view priority);
    void Consider(uint32_t i, const IpAddress& address, const EventFields& event, uint16_t priority,
                  std::vector<uint32_t>& out);
    void ScanMessage(std::string_view message, uint16_t priority, const IpAddress& address,
                     const EventFields& event, std::vector<uint32_t>& out);

    std::vector<Entry> conditions_;
    std::unordered_map<std::string, uint16_t> priorityIds_;
    std::string lastPriority_;
    uint16_t lastPriorityId_ = kPriorityIds - 1;

    // Conditions for every host: tested directly (no usable word), or found
    // through the word scan, per priority id.
    std::vector<std::vector<uint32_t>> direct_;
    std::vector<bool> scanNeeded_;

    // Conditions with a host range: elementary intervals, each with the
    // conditions that cover it.
    std::vector<uint32_t> starts_;
    std::vector<std::vector<uint32_t>> covering_;
    // Conditions with an IPv6 host: few, tested for every event.
    std::vector<uint32_t> v6Hosts_;

    // Word scan: every `stride_`-th 4-byte gram of the (case-folded) message
    // is looked up; a word of length L >= stride + 3 always has one of its
    // first `stride_` grams at such a position.
    uint32_t stride_ = 1;
    std::vector<uint64_t> gramBits_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> gramConditions_;

    // Conditions already considered for this event.
    std::vector<uint32_t> seen_;
    uint32_t epoch_ = 0;
};

}  // namespace corvane
