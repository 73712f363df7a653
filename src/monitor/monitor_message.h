#pragma once

#include <optional>
#include <string_view>

#include "engine/event_record.h"
#include "engine/monitor_text.h"

namespace corvane {

class MonitorContext;

// Where the list changes of monitor messages go. Called on the reader
// threads; the window's implementation carries them over to its own thread.
class IEventListTarget {
public:
    virtual ~IEventListTarget() = default;
    virtual void AddEvent(EventRecord ev) = 0;
    virtual void DeleteEvent(EventRecord ev) = 0;
};

// Applies one received message: the list change, the class counter and, for
// an "Add:" while alerts or sounds are configured, the popup queue; an
// "Excluded:" count goes to the context. Returns false for any other
// text, which changes nothing.
bool ApplyMonitorMessage(std::string_view text, MonitorContext& app, IEventListTarget& target);

}  // namespace corvane
