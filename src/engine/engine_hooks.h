#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "engine/event_record.h"

namespace corvane {

// An event the filters accepted, with what the actions need besides its fields.
struct AcceptedEvent {
    EventRecord record;
    std::string address;       // sender's address: dotted IPv4, or IPv6 (RFC 5952)
    std::string resolvedName;  // reverse look-up result, empty when none
    int pri = -1;              // the PRI the sender gave; -1 when none
};

// Where the engine tells the window about events ("Add:" / "Delete:").
// Send never blocks: a message that cannot go out at once is dropped.
class IMonitorSink {
public:
    virtual ~IMonitorSink() = default;
    virtual void Send(std::string_view message) = 0;
};

// Runs after an accepted event is stored (the action dispatch).
class IEventListener {
public:
    virtual ~IEventListener() = default;
    virtual void OnEventAccepted(const AcceptedEvent& event, const CCorvaneDoc& settings) = 0;
};

// Runs once per engine pass, between datagram batches (removal, exports).
// `now` is the pass's clock reading in seconds since 1970.
class IPassTask {
public:
    virtual ~IPassTask() = default;
    virtual void OnPass(int64_t now, const CCorvaneDoc& settings, IMonitorSink& monitor) = 0;
    // True while it has more to hand over soon; the engine then comes back
    // after a short pause instead of the idle one.
    virtual bool HasMoreWork() const { return false; }
};

// The host text of the events Corvane raises itself. No sender ever gets it:
// a sender's host is its address, or a resolved name other than this.
inline constexpr std::string_view kInternalHost = "corvane";

// Events the system raises itself (alerts), put here by hooks on the engine
// thread. After the current batch or pass the engine sends them down the road
// of received events: stored, shown, counted and acted on, but never through
// the include and exclude filters, which judge what senders send.
class RaisedEvents {
public:
    struct Item {
        std::time_t time;
        AcceptedEvent event;
    };
    void Raise(std::time_t time, AcceptedEvent event) {
        items_.push_back({time, std::move(event)});
    }
    bool empty() const { return items_.empty(); }
    std::vector<Item> Take() { return std::exchange(items_, {}); }

private:
    std::vector<Item> items_;
};

}  // namespace corvane
