#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "engine/event_record.h"

namespace corvane {

// An event the filters accepted, with what the actions need besides its fields.
struct AcceptedEvent {
    EventRecord record;
    std::string address;       // sender's dotted IPv4 text
    std::string resolvedName;  // reverse look-up result, empty when none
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

}  // namespace corvane
