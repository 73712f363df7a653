/*
 * Tracks when each sender covered by a silent-host rule was last heard, and raises a warning when
 * one stays quiet for its rule's minutes and a notice when it is heard again. Senders live in an
 * open-addressing table of Slots, power-of-two sized and at most half full, where rule -1 marks an
 * empty slot. Heard inserts and updates slots, Check scans them, and nextDue_ lets Check skip the
 * scan until the earliest deadline. Hosts and Restore move the table to and from the heard-hosts
 * file, while changed_ and refused_ tell the caller when to save and how many senders did not fit.
 */
#include "alerts/silent_hosts.h"

#include <algorithm>

namespace corvane {

namespace {

constexpr size_t kFirstCapacity = 64;

}  // namespace

SilentHostWatch::SilentHostWatch(AlertClock clock, size_t maxHosts)
    : clock_(clock), maxHosts_(maxHosts) {}

void SilentHostWatch::SetRules(const std::vector<SilentHostRule>& rules) {
    std::vector<Rule> next;
    for (const SilentHostRule& rule : rules) {
        if (const auto range = HostRange::Parse(rule.hosts)) {
            // Rules whose hosts text does not parse are dropped, so slot rule indexes refer to
            // this filtered list, not to the settings list.
            next.push_back({*range, rule.minutes, clock_.Seconds(rule.minutes)});
        }
    }
    rules_ = std::move(next);
    // Every sender is matched against the new rules; the uncovered ones go.
    std::vector<Slot> old = std::move(slots_);
    const size_t before = size_;
    Rebuild(kFirstCapacity);
    for (const Slot& slot : old) {
        if (slot.rule < 0) continue;
        const int rule = RuleFor(slot.address);
        if (rule < 0) continue;
        Slot* s = Insert(slot.address, rule);
        // Insert refuses at maxHosts_, so the remaining senders are dropped and counted in
        // refused_.
        if (!s) break;
        s->lastHeard = slot.lastHeard;
        s->silent = slot.silent;
    }
    if (size_ != before) changed_ = true;
    nextDue_ = kScanNow;
}

void SilentHostWatch::Due(const Slot& slot) {
    // Silent senders have no deadline. The sum is clamped to INT64_MAX against overflow; otherwise
    // lastHeard 1000 with 900 seconds gives 1900, which lowers nextDue_ if it is earlier.
    if (slot.silent) return;
    const int64_t seconds = rules_[static_cast<size_t>(slot.rule)].seconds;
    const int64_t due = slot.lastHeard > INT64_MAX - seconds ? INT64_MAX : slot.lastHeard + seconds;
    nextDue_ = std::min(nextDue_, due);
}

int SilentHostWatch::RuleFor(const IpAddress& address) const {
    int best = -1;
    for (size_t i = 0; i < rules_.size(); ++i) {
        if (!rules_[i].range.Contains(address)) continue;
        // The longest prefix wins, so a /24 beats a /16 covering the same address; on equal bits
        // the earlier rule is kept.
        if (best < 0 || rules_[i].range.Bits() > rules_[static_cast<size_t>(best)].range.Bits()) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

size_t SilentHostWatch::Home(const IpAddress& address) const {
    // IPv4 addresses differ only in their last sender, the high bits of the
    // hash: mix every bit down into the few the table uses.
    uint64_t h = IpAddress::Hash()(address);
    h ^= h >> 32;
    h *= 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    // The mask works only because the table size is a power of two: 64, then doubled by Insert.
    return static_cast<size_t>(h) & (slots_.size() - 1);
}

SilentHostWatch::Slot* SilentHostWatch::Find(const IpAddress& address) {
    // Linear probing ends at the first empty slot. This holds because slots are never emptied
    // singly, only all at once by Rebuild, and half the table is always empty.
    for (size_t i = Home(address);; i = (i + 1) & (slots_.size() - 1)) {
        Slot& slot = slots_[i];
        if (slot.rule < 0) return nullptr;
        if (slot.address == address) return &slot;
    }
}

SilentHostWatch::Slot* SilentHostWatch::Insert(const IpAddress& address, int rule) {
    if (size_ >= maxHosts_) {
        ++refused_;
        return nullptr;
    }
    // At most half full, so probes stay short.
    if ((size_ + 1) * 2 > slots_.size()) Rebuild(slots_.size() * 2);
    for (size_t i = Home(address);; i = (i + 1) & (slots_.size() - 1)) {
        Slot& slot = slots_[i];
        if (slot.rule >= 0) continue;
        slot.address = address;
        slot.lastHeard = 0;
        slot.rule = rule;
        slot.silent = 0;
        ++size_;
        changed_ = true;
        return &slot;
    }
}

void SilentHostWatch::Rebuild(size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max(capacity, kFirstCapacity), Slot{{}, 0, -1, 0});
    size_ = 0;
    // Rebuild moves slots, so the cached pointer for the last address would dangle; the cache is
    // cleared.
    lastText_.clear();
    lastSlot_ = nullptr;
    for (const Slot& slot : old) {
        if (slot.rule < 0) continue;
        for (size_t i = Home(slot.address);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].rule >= 0) continue;
            slots_[i] = slot;
            ++size_;
            break;
        }
    }
}

void SilentHostWatch::Heard(std::string_view address, int64_t time, std::vector<Alert>& out) {
    if (rules_.empty()) return;
    Slot* slot = nullptr;
    // Repeated events from the same address text reuse the cached slot, skipping the parse and the
    // probe.
    if (lastSlot_ && address == lastText_) {
        slot = lastSlot_;
    } else {
        // An event's address is IpAddress text: read it as the engine does.
        const auto sender = IpAddress::Parse(address);
        if (!sender) return;  // an internal event, or no address
        slot = Find(*sender);
        if (!slot) {
            const int rule = RuleFor(*sender);
            if (rule < 0) return;
            slot = Insert(*sender, rule);
            if (!slot) return;
            // A new sender starts its clock at this event and is not silent, so no back notice
            // follows.
            slot->lastHeard = time;
            Due(*slot);
        }
        lastText_.assign(address);
        lastSlot_ = slot;
    }
    // A silent sender that is heard again raises a notice with its time away, clamped at zero if
    // the clock went back, and rejoins the deadlines.
    const bool back = slot->silent != 0;
    if (back) {
        slot->silent = 0;
        changed_ = true;
        out.push_back({time, InternalLevel::Informational,
                       HostBackMessage(slot->address.Text(), clock_.Minutes(std::max<int64_t>(
                                                                 0, time - slot->lastHeard)))});
    }
    slot->lastHeard = time;
    if (back) Due(*slot);  // watched again
}

void SilentHostWatch::Check(int64_t now, std::vector<Alert>& out) {
    if (size_ == 0) return;
    // A clock set back forces a scan even before nextDue_, since deadlines computed on the later
    // clock no longer hold.
    const bool clockBack = now < lastCheck_;
    lastCheck_ = now;
    if (now < nextDue_ && !clockBack) return;
    // nextDue_ is rebuilt during the scan from every sender still watched.
    nextDue_ = INT64_MAX;
    for (Slot& slot : slots_) {
        if (slot.rule < 0 || slot.silent) continue;
        // A clock set back would otherwise postpone every alert by as much.
        if (slot.lastHeard > now) slot.lastHeard = now;
        const Rule& rule = rules_[static_cast<size_t>(slot.rule)];
        if (now - slot.lastHeard < rule.seconds) {
            Due(slot);
            continue;
        }
        // Once marked silent, a sender raises a single warning and is skipped by later scans until
        // Heard clears it.
        slot.silent = 1;
        changed_ = true;
        out.push_back(
            {now, InternalLevel::Warning, SilentHostMessage(slot.address.Text(), rule.minutes)});
    }
}

std::vector<SilentHostWatch::Host> SilentHostWatch::Hosts() const {
    std::vector<Host> hosts;
    hosts.reserve(size_);
    for (const Slot& slot : slots_) {
        if (slot.rule >= 0)
            hosts.push_back({slot.address.Text(), slot.lastHeard, slot.silent != 0});
    }
    return hosts;
}

void SilentHostWatch::Restore(const std::vector<Host>& hosts, int64_t now) {
    for (const Host& host : hosts) {
        // The file's texts, as they have always been read.
        const auto sender = IpAddress::ParseLenient(host.address);
        // Senders already in the table keep their current state, and senders that no rule covers
        // are skipped.
        if (!sender || Find(*sender)) continue;
        const int rule = RuleFor(*sender);
        if (rule < 0) continue;
        Slot* slot = Insert(*sender, rule);
        if (!slot) break;
        // A silent sender keeps its saved time, so its back notice measures the whole silence; a
        // heard sender restarts at now.
        slot->silent = host.silent ? 1 : 0;
        // Not a time after `now` either: that would postpone the alert.
        slot->lastHeard = host.silent ? host.lastHeard : now;
        Due(*slot);
    }
}

// Returns true once after any insert or silent-state change, and resets the flag.
bool SilentHostWatch::TakeChanged() {
    return std::exchange(changed_, false);
}

uint64_t SilentHostWatch::TakeRefused() {
    return std::exchange(refused_, 0);
}

}  // namespace corvane
