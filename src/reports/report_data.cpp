#include "reports/report_data.h"

#include <algorithm>
#include <limits>

namespace corvane {
namespace {

uint16_t ClampShort(size_t n) {
    return static_cast<uint16_t>(std::min<size_t>(n, std::numeric_limits<uint16_t>::max()));
}

}  // namespace

void ReportData::Reserve(uint64_t logBytes) {
    // Stored lines lose their three commas and line end here.
    arena_.reserve(static_cast<size_t>(logBytes));
    // A stored line takes some 40 bytes at least; pages never written cost nothing.
    events_.reserve(static_cast<size_t>(logBytes / 40));
}

void ReportData::Add(const EventRecord& ev) {
    const uint32_t index = static_cast<uint32_t>(events_.size());
    Packed p{};
    p.offset = arena_.size();
    // Time, priority and host are short by nature; anything longer is cut.
    p.timeLen = ClampShort(ev.time.size());
    p.priorityLen = ClampShort(ev.priority.size());
    p.hostLen = ClampShort(ev.host.size());
    p.messageLen = static_cast<uint32_t>(ev.message.size());
    arena_.append(ev.time, 0, p.timeLen);
    arena_.append(ev.priority, 0, p.priorityLen);
    arena_.append(ev.host, 0, p.hostLen);
    arena_.append(ev.message);
    events_.push_back(p);

    if (kind_ == ReportKind::TimeDate) {
        if (ev.time != lastTime_ || lastDate_.empty()) {
            lastTime_ = ev.time;
            lastDate_ = ReportKey(ev, kind_, dateFormat_);
        }
        scratch_ = lastDate_;
    } else {
        scratch_ = ReportKey(ev, kind_, dateFormat_);
    }
    // Only host keys change when normalised; the others are their own spelling.
    std::string spelling;
    if (kind_ == ReportKind::Host) {
        spelling = scratch_;
        NormalizeKey(kind_, scratch_);
    }
    auto it = index_.find(scratch_);
    if (it == index_.end()) {
        it = index_.emplace(scratch_, static_cast<uint32_t>(groups_.size())).first;
        groups_.push_back(
            Group{kind_ == ReportKind::Host ? std::move(spelling) : scratch_, {}, false});
    }
    groups_[it->second].members.push_back(index);
}

void ReportData::FinishLoading() {
    // Shrinking copies the buffer once; a stopped or short load leaves much unused.
    if (arena_.capacity() > arena_.size() + arena_.size() / 4) arena_.shrink_to_fit();
    index_.clear();
    index_.rehash(0);
    lastTime_.clear();
    lastDate_.clear();
    // New groups appear above older ones.
    order_.resize(groups_.size());
    for (size_t i = 0; i < groups_.size(); ++i) {
        order_[i] = static_cast<uint32_t>(groups_.size() - 1 - i);
    }
}

EventRecord ReportData::Event(uint32_t index) const {
    const Packed& p = events_.at(index);
    EventRecord ev;
    uint64_t at = p.offset;
    ev.time = Piece(at, p.timeLen);
    at += p.timeLen;
    ev.priority = Piece(at, p.priorityLen);
    at += p.priorityLen;
    ev.host = Piece(at, p.hostLen);
    at += p.hostLen;
    ev.message = Piece(at, p.messageLen);
    return ev;
}

std::array<std::string, 4> ReportData::GroupTexts(uint32_t g) const {
    return {groups_.at(g).key, std::string(), std::string(), std::string()};
}

std::array<std::string, 4> ReportData::ChildTexts(uint32_t event) const {
    const EventRecord ev = Event(event);
    const auto columns = ReportColumns(kind_);
    std::array<std::string, 4> texts;
    for (int i = 1; i < 4; ++i) texts[i] = FieldText(ev, columns[i], dateFormat_);
    return texts;
}

void ReportData::RemoveGroup(uint32_t g) {
    groups_.at(g).members.clear();
    groups_[g].open = false;
    order_.erase(std::remove(order_.begin(), order_.end(), g), order_.end());
}

void ReportData::RemoveMember(uint32_t g, uint32_t event) {
    auto& members = groups_.at(g).members;
    auto it = std::find(members.begin(), members.end(), event);
    if (it != members.end()) members.erase(it);
    if (members.empty()) RemoveGroup(g);
}

}  // namespace corvane
