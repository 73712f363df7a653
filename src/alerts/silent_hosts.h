#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "alerts/alert_clock.h"
#include "alerts/internal_event.h"
#include "config/alert_settings.h"
#include "config/host_range.h"

namespace corvane {

// The silent-host watch: remembers when each sender that a [[silent_host]]
// rule covers was last heard, and tells when one stays silent for its rule's
// minutes and when it speaks again. Of several rules that cover a sender, the
// most specific range decides (the first in the file among equal ones).
// Engine thread only. Costs one table look-up per event.
class SilentHostWatch {
public:
    // Senders tracked at most; more are refused (and counted), so a flood of
    // forged source addresses cannot take the memory.
    static constexpr size_t kMaxHosts = 1000000;

    explicit SilentHostWatch(AlertClock clock = {}, size_t maxHosts = kMaxHosts);

    // Takes the rules of a settings snapshot. Tracked senders are matched
    // again; a sender no rule covers any longer is forgotten.
    void SetRules(const std::vector<SilentHostRule>& rules);
    bool Active() const { return !rules_.empty(); }

    // An event from `address` at `time`; a silent sender that speaks again
    // gives its "again" alert.
    void Heard(std::string_view address, int64_t time, std::vector<Alert>& out);
    // Senders whose silence reached their rule's minutes by `now`. Looks
    // through the table only when one may have: passes come often.
    void Check(int64_t now, std::vector<Alert>& out);

    struct Host {
        std::string address;
        int64_t lastHeard = 0;
        bool silent = false;

        bool operator==(const Host&) const = default;
    };
    // Every tracked sender, in no particular order.
    std::vector<Host> Hosts() const;
    // Senders of a saved state, at the engine's start `now`. Silent ones stay
    // silent; for the others silence counts from `now`, since nothing could
    // be heard while Corvane was not listening.
    void Restore(const std::vector<Host>& hosts, int64_t now);

    size_t Size() const { return size_; }
    // True once after a sender was added or forgotten or its silence changed.
    bool TakeChanged();
    // Senders refused since the last call because the table was full.
    uint64_t TakeRefused();

private:
    struct Rule {
        HostRange range;
        int minutes = 0;
        int64_t seconds = 0;
    };
    // One sender; 32 bytes, so a look-up touches one cache line.
    struct Slot {
        IpAddress address;
        int64_t lastHeard;
        int32_t rule;  // index into rules_; -1: slot unused
        uint8_t silent;
    };

    int RuleFor(const IpAddress& address) const;
    size_t Home(const IpAddress& address) const;
    Slot* Find(const IpAddress& address);
    Slot* Insert(const IpAddress& address, int rule);
    void Rebuild(size_t capacity);
    void Due(const Slot& slot);

    AlertClock clock_;
    size_t maxHosts_;
    std::vector<Rule> rules_;
    std::vector<Slot> slots_;  // open addressing, linear probing, power-of-two size
    size_t size_ = 0;
    bool changed_ = false;
    uint64_t refused_ = 0;
    // No sender can fall silent before this time, so a check before it
    // skips the table; lowered as senders come and speak again, and a
    // clock set back makes the next check look (kScanNow).
    static constexpr int64_t kScanNow = INT64_MIN;
    int64_t nextDue_ = kScanNow;
    int64_t lastCheck_ = kScanNow;
    // The last sender looked up: a burst from one host skips the table.
    std::string lastText_;
    Slot* lastSlot_ = nullptr;
};

}  // namespace corvane
