#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/event_record.h"
#include "reports/report_kind.h"

namespace corvane {

// The events a report read and the groups they form. Events keep their four
// fields apart, packed into one buffer, so a report over a million events
// stays small and any byte (";" included) survives.
class ReportData {
public:
    struct Group {
        std::string key;                // the first spelling read names the group
        std::vector<uint32_t> members;  // event indices in reading order
        bool open = false;
    };

    ReportData() = default;
    ReportData(ReportKind kind, std::string dateFormat)
        : kind_(kind), dateFormat_(std::move(dateFormat)) {}

    ReportKind kind() const { return kind_; }
    const std::string& dateFormat() const { return dateFormat_; }

    // Room for logs of about this many bytes, so the buffer grows once.
    void Reserve(uint64_t logBytes);
    // Adds the event to the group of its key, creating the group when new.
    void Add(const EventRecord& ev);
    // Drops the key index once loading is over; groups stay.
    void FinishLoading();

    size_t eventCount() const { return events_.size(); }
    EventRecord Event(uint32_t index) const;

    // Groups in display order; order()[0] is the top row.
    const std::vector<uint32_t>& order() const { return order_; }
    std::vector<uint32_t>& order() { return order_; }
    const Group& group(uint32_t g) const { return groups_[g]; }
    Group& group(uint32_t g) { return groups_[g]; }
    size_t groupCount() const { return groups_.size(); }

    // Texts of a group row and of a child row, in column order.
    std::array<std::string, 4> GroupTexts(uint32_t g) const;
    std::array<std::string, 4> ChildTexts(uint32_t event) const;

    // Removes a group from the display order (its events stay stored here).
    void RemoveGroup(uint32_t g);
    // Removes one event from its group; an emptied group is removed.
    void RemoveMember(uint32_t g, uint32_t event);

private:
    struct Packed {
        uint64_t offset;
        uint32_t messageLen;
        uint16_t timeLen, priorityLen, hostLen;
    };
    std::string_view Piece(uint64_t offset, size_t len) const {
        return std::string_view(arena_).substr(offset, len);
    }

    ReportKind kind_ = ReportKind::Host;
    std::string dateFormat_;
    std::string arena_;
    std::vector<Packed> events_;
    std::vector<Group> groups_;
    std::vector<uint32_t> order_;
    std::unordered_map<std::string, uint32_t> index_;
    std::string scratch_;
    // The Date key of the previous event; lines of one second come together.
    std::string lastTime_, lastDate_;
};

}  // namespace corvane
